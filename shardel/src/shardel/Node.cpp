/*
 * Gives uniform access to the children of block nodes and prints a template tree for debugging.
 * Both switches work on the index of the NodeType variant, so they must change together with the
 * order of its alternatives. print_node and Block call each other to walk down the tree.
 */
#include "shardel/Node.h"

#include <iostream>
#include <string>

namespace shardel {

// The reference points into the node's variant, so it is valid only while the node lives and keeps
// its kind.
NodeList& get_children(Node& node) {
    switch (node.node.index()) {
    case 0:
        return std::get<RootNode>(node.node).children;
    case 3:
        return std::get<IfNode>(node.node).children;
    case 4:
        return std::get<ElseIfNode>(node.node).children;
    case 5:
        return std::get<ElseNode>(node.node).children;
    case 6:
        return std::get<ForNode>(node.node).children;
    default:
        throw SyntaxError("Unsupported node type", node.position);
    }
}

namespace {

void Prefix(std::ostream& out, int depth) {
    // A negative depth, cast to std::size_t, would ask for an enormous string.
    out << std::string(static_cast<std::size_t>(depth > 0 ? depth : 0), '>');
}

// The caller has already written the prefix for the label. An if at depth 1 prints ">If", its
// condition and children at depth 2, then ">End".
void Block(std::ostream& out, const char* label, const ast::ASTNode* condition, const NodeList& children, int depth) {
    out << label << '\n';
    if (condition != nullptr) {
        ast::print_ast_node(condition, depth + 1, out);
    }
    for (const auto& child : children) {
        print_node(*child, depth + 1, out);
    }
    Prefix(out, depth);
    out << "End\n";
}

} // namespace

void print_node(const Node& node, int depth, std::ostream& out) {
    Prefix(out, depth);
    switch (node.node.index()) {
    case 1:
        out << std::get<TextNode>(node.node).text << '\n';
        break;
    case 2:
        out << "Variable\n";
        ast::print_ast_node(std::get<VariableNode>(node.node).name.get(), depth + 1, out);
        break;
    case 3: {
        // elseBody and elseIfs are not followed, because those blocks also stand in the parent's
        // children and would print twice.
        const auto& block = std::get<IfNode>(node.node);
        Block(out, "If", block.condition.get(), block.children, depth);
        break;
    }
    case 4: {
        const auto& block = std::get<ElseIfNode>(node.node);
        Block(out, "ElseIf", block.condition.get(), block.children, depth);
        break;
    }
    case 5:
        Block(out, "Else", nullptr, std::get<ElseNode>(node.node).children, depth);
        break;
    case 6: {
        const auto& block = std::get<ForNode>(node.node);
        Block(out, "For", block.condition.get(), block.children, depth);
        break;
    }
    default:
        break;
    }
}

void print_node(const Node& node, int depth) {
    print_node(node, depth, std::cout);
}

} // namespace shardel
