#pragma once

// The entry point of the template language: the renderer hands it a shader template and the values to expand it
// with, and gets shader source back.

#include "shardel/Ast.h"
#include "shardel/Node.h"
#include "shardel/Values.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace shardel {

// Returns the template text stored at a path, or nothing when there is none.
using IncludeFunc = std::function<std::optional<std::string>(const std::string& path)>;

// Expands one shader template against a context of host values, arrays and host functions.
// Used by one thread at a time.
class Processor {
public:
    Processor() = default;

    // Replaces the whole context; refuses the reserved names "@if", "@else", "@elseif", "@for", "@end", "@shardel".
    void populate(const ContextItems& items);
    // Checks the header and keeps the body.
    void load(const std::string& data);
    void bind_include_loader(IncludeFunc loader);
    // The generated text: every non-blank line trimmed and ended by a line feed.
    std::string process();

    const ContextItems& getTypes() const { return m_items; }

    // The value of one expression against the context. An empty tree is the integer 0.
    ContextTypes evaluate(const ast::ASTNode* tree);
    ContextTypes evaluate(const ast::ASTPtr& tree) { return evaluate(tree.get()); }

    // The template tree of a body; include directives are carried out against the context.
    std::unique_ptr<Node> parse(std::string input);
    // Checks the header of a whole template text and returns its body.
    static std::string parse_header(const std::string& data);

private:
    friend class TemplateParser;
    template <typename T> friend ContextTypes read_array(Processor& processor, const ast::ASTNode& node);

    // The template tree of a body that starts after lineOffset lines of its file (TemplateParser.cpp)
    std::unique_ptr<Node> ParseBody(std::string input, std::uint32_t lineOffset);

    // Expressions, one step per node kind (Evaluator.cpp). A binary node's step evaluates both operands, left first,
    // then combines them.
    using Combine = ContextTypes (*)(const ContextTypes& left, const ContextTypes& right, SourcePosition at);
    ContextTypes Evaluate(const ast::ASTNode& node);
    ContextTypes EvaluateVariable(const ast::VariableNode& variable, SourcePosition at);
    ContextTypes EvaluateArrayAccess(const ast::ASTNode& node);
    ContextTypes Call(const ast::ASTNode& node);
    ContextTypes EvaluateAssign(const ast::AssignNode& assign, SourcePosition at);
    ContextTypes EvaluateIf(const ast::IfNode& branch);
    ContextTypes EvaluateBinary(const ast::BinaryNode& binary, SourcePosition at, Combine combine);
    ContextTypes EvaluateIn(const ast::BinaryNode& binary, SourcePosition at);
    ContextTypes EvaluateNot(const ast::NotNode& node, SourcePosition at);

    // Template nodes (Processor.cpp)
    ContextTypes EvaluateAt(const ast::ASTNode* tree, const Node& where);
    void evaluate_node(const NodeList& children);
    void EvaluateFor(const Node& where, const ForNode& node);
    template <typename T> void array_iterate(const ForNode& node, const ForContext& context);
    void Write(const ContextTypes& value);
    void CountLoopPass();

    ContextItems m_items;
    std::string m_output;
    std::string m_input;
    // Lines of the header that `load` took off, so that errors name lines of the template file.
    std::uint32_t m_headerLines = 0;
    IncludeFunc m_include_loader;
    int m_evaluationDepth = 0;
    // Passes made by the loops of the current process, bounded like the nesting.
    std::uint64_t m_loopPasses = 0;
};

} // namespace shardel
