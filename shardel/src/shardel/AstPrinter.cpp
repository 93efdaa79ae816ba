/*
 * Writes an expression tree as indented text, a line for each node it prints and one space of
 * indent per level. The printer tests the node's kind, writes its label and calls itself for the
 * children at a greater depth; kinds with two operands share a helper for this.
 */
#include "shardel/Ast.h"

#include <iostream>
#include <string>

namespace shardel::ast {

namespace {

// A negative depth counts as 0: cast to size_t it would become a huge length, and std::string
// would throw.
void Line(std::ostream& out, int depth, const std::string& text) {
    out << std::string(static_cast<std::size_t>(depth > 0 ? depth : 0), ' ') << text << '\n';
}

// An EqualNode of `a` and 1 at depth 0 prints "EQUAL", then " Variable: a", then " Integer: 1".
void Binary(std::ostream& out, const BinaryNode& node, int depth, const char* label) {
    Line(out, depth, label);
    print_ast_node(node.left.get(), depth + 1, out);
    print_ast_node(node.right.get(), depth + 1, out);
}

} // namespace

void print_ast_node(const ASTNode* node, int depth, std::ostream& out) {
    // Callers pass child pointers unchecked, so an absent else body ends here.
    if (node == nullptr) {
        return;
    }
    const ASTTypes& kind = node->node;
    if (auto* v = std::get_if<VariableNode>(&kind)) {
        Line(out, depth, "Variable: " + v->name);
    } else if (auto* i = std::get_if<IntegerNode>(&kind)) {
        Line(out, depth, "Integer: " + std::to_string(i->value));
    } else if (auto* f = std::get_if<FloatNode>(&kind)) {
        // Streamed rather than passed through std::to_string, which would pad 0.5 to 0.500000.
        out << std::string(static_cast<std::size_t>(depth > 0 ? depth : 0), ' ') << "Float: " << f->value << '\n';
    } else if (auto* a = std::get_if<ArrayAccessNode>(&kind)) {
        Line(out, depth, "Array Access: " + a->name.name);
        for (const ASTPtr& index : a->arrayIndices) {
            print_ast_node(index.get(), depth + 1, out);
        }
    } else if (auto* o = std::get_if<OrNode>(&kind)) {
        Binary(out, *o, depth, "OR");
    } else if (auto* n = std::get_if<AndNode>(&kind)) {
        Binary(out, *n, depth, "AND");
    } else if (auto* e = std::get_if<EqualNode>(&kind)) {
        Binary(out, *e, depth, "EQUAL");
    } else if (auto* in = std::get_if<InNode>(&kind)) {
        Binary(out, *in, depth, "IN");
    } else if (auto* r = std::get_if<RangeNode>(&kind)) {
        Binary(out, *r, depth, "RANGE");
    } else if (auto* c = std::get_if<IfNode>(&kind)) {
        Line(out, depth, "IF");
        print_ast_node(c->condition.get(), depth + 1, out);
        print_ast_node(c->body.get(), depth + 1, out);
        // Else-if parts get no label; their condition and body stand at the same depth as those of
        // the IF.
        for (const ElseIfNode& part : c->elseIfs) {
            print_ast_node(part.condition.get(), depth + 1, out);
            print_ast_node(part.body.get(), depth + 1, out);
        }
        print_ast_node(c->elseBody.get(), depth + 1, out);
    } else if (std::holds_alternative<NotNode>(kind)) {
        Line(out, depth, "NOT");
    }
    // Calls, assignments, arithmetic and quotes print nothing.
}

void print_ast_node(const ASTNode* node, int depth) {
    print_ast_node(node, depth, std::cout);
}

} // namespace shardel::ast
