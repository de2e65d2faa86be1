#pragma once
// What every check of gloamwick-tool lint works with: the findings, the data's resource library
// (the engine's loaders), the data's file system, the script compiler and the noted reads.

class TGFileSystem;
class TLintAttributeReads;
class TLintLibrary;
class TLintReport;
class TLintScripts;

struct TLintContext {
    TLintReport& Report;
    TLintLibrary& Library;
    TGFileSystem& FileSystem;
    TLintScripts& Scripts;
    TLintAttributeReads& Reads;
};
