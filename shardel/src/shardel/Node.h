#pragma once

// The tree of a template body: text, value directives and @if / @for blocks, as the processor expands it.

#include "shardel/Ast.h"
#include "shardel/Errors.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace shardel {

struct Node;
using NodeList = std::vector<std::unique_ptr<Node>>;

struct RootNode {
    NodeList children;
};
struct TextNode {
    std::string text;
};
// A value directive "@{...}".
struct VariableNode {
    ast::ASTPtr name;
};
// The else-if and else blocks stand, owned, in the children of the if's parent; the if only refers to them.
struct IfNode {
    ast::ASTPtr condition;
    NodeList children;
    Node* elseBody = nullptr;
    std::vector<Node*> elseIfs;
};
struct ElseIfNode {
    ast::ASTPtr condition;
    NodeList children;
    Node* parentIf = nullptr;
};
struct ElseNode {
    NodeList children;
};
struct ForNode {
    ast::ASTPtr condition;
    NodeList children;
};
struct EndNode {};

// The position of a kind is its number; the processor dispatches on it.
using NodeType = std::variant<RootNode, TextNode, VariableNode, IfNode, ElseIfNode, ElseNode, ForNode, EndNode>;

// One node of a template tree. A tree is owned from its root down; `parent` and the if's references to its else
// blocks are plain back references, so a tree is freed whole however its evaluation ends.
struct Node {
    NodeType node;
    Node* parent = nullptr;
    // Block nesting level: 0 for the root and its direct children.
    int depth = 0;
    // Where the node's expression (or directive, for else) starts in the template file.
    SourcePosition position{};
    // The include path the node comes from; empty for the loaded template itself.
    std::string source;
};

// The children list of a root, if, else-if, else or for node; SyntaxError "Unsupported node type" otherwise.
NodeList& get_children(Node& node);

// Debug printer of a template tree.
void print_node(const Node& node, int depth, std::ostream& out);
void print_node(const Node& node, int depth);

} // namespace shardel
