#pragma once
// A document resource of the tests' own, to test the resource library without the real classes:
// <Doc Title="..." LinkURL="..." OtherURL="..."/>, the links being references to other documents.

#include "UGResourceLibrary.h"

#include <string>

class TDoc : public TGResource {
    TG_CLONABLE_CLASS(TDoc, TGResource)
    explicit TDoc(TGObject* AOwner = nullptr) : TGResource(AOwner) {}
    void LoadFromXML(TGResourceLibrary* Resources, const TGXMLNode& XML) override {
        Title = XML.GetStrAttr("Title");
        SetResource(Link, static_cast<TDoc*>(XMLResource(Resources, XML, "LinkURL")));
        SetResource(Other, static_cast<TDoc*>(XMLResource(Resources, XML, "OtherURL")));
    }
    std::string Title;
    TDoc* Link = nullptr;
    TDoc* Other = nullptr;
};
