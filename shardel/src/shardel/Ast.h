#pragma once

// The expression tree of the shader template language, as the parser builds it and the evaluator walks it.

#include "shardel/Errors.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace shardel::ast {

struct ASTNode;
using ASTPtr = std::unique_ptr<ASTNode>;
using ASTList = std::vector<ASTPtr>;

struct VariableNode {
    std::string name;
};
struct IntegerNode {
    std::int32_t value;
};
struct FloatNode {
    float value;
};
struct ArrayAccessNode {
    VariableNode name;
    ASTList arrayIndices;
};
struct FunctionCallNode {
    VariableNode name;
    ASTList args;
};
struct AssignNode {
    VariableNode name;
    ASTPtr value;
};
struct BinaryNode {
    ASTPtr left;
    ASTPtr right;
};
struct OrNode : BinaryNode {};
struct AndNode : BinaryNode {};
struct ElseIfNode {
    ASTPtr condition;
    ASTPtr body;
};
struct IfNode {
    ASTPtr condition;
    ASTPtr body;
    std::vector<ElseIfNode> elseIfs;
    ASTPtr elseBody;
};
struct EqualNode : BinaryNode {};
struct AddNode : BinaryNode {};
struct SubNode : BinaryNode {};
struct DivNode : BinaryNode {};
struct MulNode : BinaryNode {};
struct InNode : BinaryNode {};
struct RangeNode : BinaryNode {};
struct NotNode {
    ASTPtr node;
};
struct QuoteNode {
    std::string value;
};

// The position of a kind is its number; the evaluator dispatches on it.
using ASTTypes = std::variant<VariableNode, IntegerNode, FloatNode, ArrayAccessNode, FunctionCallNode, AssignNode,
                              OrNode, AndNode, IfNode, ElseIfNode, EqualNode, AddNode, SubNode, DivNode, MulNode,
                              InNode, RangeNode, NotNode, QuoteNode>;

// Trees are owned from the root down and never changed after parsing.
struct ASTNode {
    ASTTypes node;
    // Where the node's token stands in the expression text.
    SourcePosition position{};
    // Levels below and including this node; the parser bounds it so that walking a tree cannot exhaust the stack.
    int height = 1;
};

// Debug printer of an expression tree.
void print_ast_node(const ASTNode* node, int depth, std::ostream& out);
void print_ast_node(const ASTNode* node, int depth);

} // namespace shardel::ast
