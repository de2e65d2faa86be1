// gloamwick-tool xml: checks documents with the engine's own XML reader and rewrites them in
// the layout the engine writes.
#include "ToolCommand.h"

#include "UGStream.h"
#include "UGXMLNode.h"

#include <pugixml.hpp>

#include <cstdio>
#include <sstream>

namespace {

const char* const Help =
    "Usage: gloamwick-tool xml check FILE...\n"
    "       gloamwick-tool xml format FILE [--out FILE]\n"
    "\n"
    "  check    reads each document as the game does; prints one line per broken document\n"
    "  format   writes the document in the engine's layout (to standard output, or to --out);\n"
    "           comments stay before the element they preceded (a comment inside an element\n"
    "           that holds text goes before that element)\n";

int Check(const std::vector<std::string>& Files) {
    int Broken = 0;
    for (const auto& File : Files) {
        try {
            TGXMLNode Node;
            Node.LoadFromFile(File);
        } catch (const std::exception& E) {
            std::fprintf(stderr, "%s\n", E.what());
            ++Broken;
        }
    }
    return Broken == 0 ? 0 : 1;
}

// The comment nodes of Node's subtree, in document order.
void CollectComments(const pugi::xml_node& Node, std::vector<pugi::xml_node>& Comments) {
    for (pugi::xml_node Child = Node.first_child(); Child; Child = Child.next_sibling()) {
        if (Child.type() == pugi::node_comment) Comments.push_back(Child);
        if (Child.type() == pugi::node_element) CollectComments(Child, Comments);
    }
}

bool HoldsText(const pugi::xml_node& Element) {
    for (const pugi::xml_node& Child : Element.children())
        if (Child.type() == pugi::node_pcdata || Child.type() == pugi::node_cdata) return true;
    return false;
}

// A comment as written: its lines end with CR LF like the rest of the document.
std::string CommentText(const char* Value) {
    std::string Result = "<!--";
    for (const char* C = Value; *C; ++C) {
        if (*C == '\n' && (Result.empty() || Result.back() != '\r')) Result += '\r';
        Result += *C;
    }
    return Result + "-->";
}

// The engine's tree has no comments: each comment becomes a placeholder element of a name of its
// own, which the engine's writer places and indents like any child (a group of its own, so it
// stays before the elements it preceded), and the placeholder's line is then replaced by the
// comment. Comments before and after the document element frame it.
std::string FormatKeepingComments(const std::string& File, const std::string& Bytes) {
    pugi::xml_document Document;
    if (!Document.load_buffer(Bytes.data(), Bytes.size(), pugi::parse_default | pugi::parse_comments,
                              pugi::encoding_auto))
        return {};
    std::vector<pugi::xml_node> Comments;
    CollectComments(Document, Comments);
    if (Comments.empty()) return {};
    std::string Prefix = "gwComment";
    while (Bytes.find(Prefix) != std::string::npos)
        Prefix += "X";
    std::string Before, After;
    bool SeenRoot = false;
    std::vector<std::string> Placed;
    for (pugi::xml_node& Comment : Comments) {
        // Text and elements do not mix in the engine's documents: out of an element with text.
        while (Comment.parent().type() == pugi::node_element && HoldsText(Comment.parent()))
            Comment = Comment.parent().parent().insert_move_before(Comment, Comment.parent());
        if (Comment.parent() == Document) continue;
        const std::string Name = Prefix + std::to_string(Placed.size());
        Placed.push_back(CommentText(Comment.value()));
        Comment.parent().insert_child_before(Name.c_str(), Comment);
        Comment.parent().remove_child(Comment);
    }
    for (pugi::xml_node Child = Document.first_child(); Child;) {
        const pugi::xml_node Next = Child.next_sibling();
        if (Child.type() == pugi::node_element) SeenRoot = true;
        if (Child.type() == pugi::node_comment) {
            (SeenRoot ? After : Before) += CommentText(Child.value()) + "\r\n";
            Document.remove_child(Child);
        }
        Child = Next;
    }
    std::ostringstream Changed;
    Document.save(Changed, "", pugi::format_raw, pugi::encoding_utf8);
    TGXMLNode Node;
    Node.LoadFromString(Changed.str(), File);
    std::string Text = Node.SaveToString();
    for (std::size_t Index = 0; Index < Placed.size(); ++Index) {
        const std::string Tag = "<" + Prefix + std::to_string(Index) + "/>";
        const std::size_t At = Text.find(Tag);
        if (At == std::string::npos) throw Error(File + ": a comment could not be placed");
        Text.replace(At, Tag.size(), Placed[Index]);
    }
    // After the declaration line.
    const std::size_t Body = Text.find("\r\n") + 2;
    Text.insert(Body, Before);
    return Text + After;
}

int FormatDocument(const std::string& File, const std::string& Out) {
    // The document as the game reads it: its errors are the game's.
    TGXMLNode Node;
    Node.LoadFromFile(File);
    std::string Text = FormatKeepingComments(File, ReadFile(File));
    if (Text.empty()) Text = Node.SaveToString();
    if (Out.empty())
        std::fwrite(Text.data(), 1, Text.size(), stdout);
    else
        WriteFile(Out, Text);
    return 0;
}

} // namespace

int RunXMLCommand(const std::vector<std::string>& Args) {
    if (int ExitCode; AnswerHelp(Args, Help, ExitCode)) return ExitCode;
    return RunReportingErrors("gloamwick-tool xml: ", [&] {
        const std::string& Action = Args[0];
        if (Action != "check" && Action != "format")
            throw EToolUsage("unknown subcommand \"" + Action + "\"");
        std::vector<std::string> Files;
        std::string Out;
        for (std::size_t I = 1; I < Args.size(); ++I) {
            if (!Args[I].starts_with("-")) {
                Files.push_back(Args[I]);
                continue;
            }
            if (Action != "format" || Args[I] != "--out") throw EToolUsage("unknown option " + Args[I]);
            if (I + 1 == Args.size()) throw EToolUsage("--out needs a file");
            Out = Args[++I];
        }
        if (Action == "check") {
            if (Files.empty()) throw EToolUsage("check takes FILE...");
            return Check(Files);
        }
        if (Files.size() != 1) throw EToolUsage("format takes one FILE");
        return FormatDocument(Files[0], Out);
    });
}
