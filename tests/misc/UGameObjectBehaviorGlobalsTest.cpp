// The program's behaviour registries as globals of the application.
#include "AppTestSupport.h"
#include "UGApp.h"
#include "UGError.h"
#include "UGameObject.h"
#include "UGameObjectBehavior.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Before an application exists, creating the registries throws and so do both lookups. After
// Initialize the creation succeeds only once, and Finalize clears both registry pointers.
TEST(GameObjectBehaviorGlobalsTest, TheRegistriesLiveWithTheApplication) {
    TGameObject Apple(nullptr, "Apple");
    Apple.SetLocationBehaviorName("Pickable");
    Apple.SetInventoryBehaviorName("Actable");
    ASSERT_EQ(LocationBehaviors, nullptr);
    EXPECT_THROW(CreateGlobalBehaviors(), Exception) << "no application";
    EXPECT_THROW(GetLocationBehavior(&Apple), Exception) << "no registries";
    EXPECT_THROW(GetInventoryBehavior(&Apple), Exception) << "no registries";

    TAppEnvironment Env;
    TGPtr<TGApp> A(new TGApp(Env.Params()));
    A->Initialize();
    // The registries go into the application's globals under "Behaviors", appended last, and only
    // a running application can hold them.
    CreateGlobalBehaviors();
    ASSERT_NE(LocationBehaviors, nullptr);
    ASSERT_NE(InventoryBehaviors, nullptr);
    EXPECT_THROW(CreateGlobalBehaviors(), Exception) << "once per program";
    EXPECT_EQ(LocationBehaviors->GetCount(), 9);
    EXPECT_EQ(InventoryBehaviors->GetCount(), 2);
    EXPECT_EQ(A->GetGlobals().GetNames().back(), "Behaviors");

    EXPECT_EQ(GetLocationBehavior(&Apple)->GetName(), "Pickable");
    EXPECT_EQ(GetInventoryBehavior(&Apple)->GetName(), "Actable");
    // An empty inventory behaviour name resolves to item 0, the unnamed custom behaviour, and does
    // not throw.
    Apple.SetInventoryBehaviorName("");
    EXPECT_EQ(GetInventoryBehavior(&Apple), InventoryBehaviors->GetItem(0));

    // Finalize clears LocationBehaviors and InventoryBehaviors before the application object
    // itself is released.
    A->Finalize();
    EXPECT_EQ(LocationBehaviors, nullptr);
    EXPECT_EQ(InventoryBehaviors, nullptr);
    A.reset();
}

} // namespace
