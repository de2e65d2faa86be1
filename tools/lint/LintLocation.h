#pragma once
// Checks a location document (".loc", Root its parsed "Location" element, File its name in the
// data): that it loads, that every resource, location and object it names exists, that its
// scripts compile and that no loader ignores an attribute of it.

#include <string>

class TGXMLNode;
struct TLintContext;

void LintLocation(TLintContext& Context, const std::string& File, const TGXMLNode& Root);
