/*
 * Checks TGClassRegistry. Classes registered by type, or by name with a factory, are created by
 * exact, case-sensitive name and receive the given owner; an unknown name gives nullptr. Names
 * lists the classes in registration order, and registering a name again replaces its factory
 * without adding an entry.
 */
#include "UGClassRegistry.h"

#include <gtest/gtest.h>

namespace {

class TShape : public TGClonableObject {
    TG_CLONABLE_CLASS(TShape, TGClonableObject)
    explicit TShape(TGObject* AOwner = nullptr) : TGClonableObject(AOwner) {}
};

class TCircle : public TShape {
    TG_CLONABLE_CLASS(TCircle, TShape)
    explicit TCircle(TGObject* AOwner = nullptr) : TShape(AOwner) {}
};

TEST(TGClassRegistryTest, CreatesRegisteredClassesByExactName) {
    TGClassRegistry<TShape> Shapes;
    Shapes.Register<TShape>();
    Shapes.Register<TCircle>();
    TGObject Owner;
    TShape* Circle = Shapes.Create("TCircle", &Owner);
    ASSERT_NE(Circle, nullptr);
    EXPECT_STREQ(Circle->ClassName(), "TCircle");
    EXPECT_EQ(Circle->GetOwner(), &Owner);
    EXPECT_EQ(Shapes.Create("tcircle", &Owner), nullptr); // letter case counts
    EXPECT_EQ(Shapes.Create("TSquare", &Owner), nullptr);
    EXPECT_EQ(Shapes.Names(), (std::vector<std::string>{"TShape", "TCircle"}));

    // Registering a name again replaces its factory.
    Shapes.Register("TCircle", [](TGObject* AOwner) -> TShape* { return new TShape(AOwner); });
    // Created without an owner, so the TGPtr is what holds it.
    TGPtr<TShape> Replaced(Shapes.Create("TCircle", nullptr));
    EXPECT_STREQ(Replaced->ClassName(), "TShape");
    // Replacing a factory leaves the name list at two entries.
    EXPECT_EQ(Shapes.Names().size(), 2u);
}

} // namespace
