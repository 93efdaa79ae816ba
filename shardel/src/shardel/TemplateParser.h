#pragma once

// Reads the directives of a template body into its node tree, keeping every position in the file it came from,
// includes too.

#include "shardel/Ast.h"
#include "shardel/Node.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace shardel {

class Processor;

// Cutting an expression out of a directive. The position is the scan position in the body and is moved past what
// was read.
std::string get_parenthesis(std::string::const_iterator& position, std::string::const_iterator end);
ast::ASTPtr parse_parenthesis(std::string::const_iterator& position, std::string::const_iterator end);
std::string get_accolade(std::string::const_iterator& position, std::string::const_iterator end);
ast::ASTPtr parse_accolade(std::string::const_iterator& position, std::string::const_iterator end);
std::string get_keyword(std::string::const_iterator& position, std::string::const_iterator end);

// Turns a template body into its node tree, carrying out include directives as it meets them.
class TemplateParser {
public:
    TemplateParser(Processor& processor, std::string input, std::uint32_t lineOffset);

    std::unique_ptr<Node> Run();

private:
    // Included bodies are spliced into the input; this map leads every input offset back to its own file.
    struct Source {
        std::string name;
        std::vector<std::size_t> lineStarts;
        std::uint32_t lineOffset = 0;
    };
    struct Segment {
        std::size_t start = 0;
        std::size_t length = 0;
        std::size_t source = 0;
        std::size_t sourceOffset = 0;
    };
    struct Place {
        SourcePosition position;
        std::size_t source = 0;
    };

    void AddSource(std::string name, const std::string& text, std::uint32_t lineOffset);
    Place Locate(std::size_t offset) const;
    void SpliceSegment(std::size_t at, std::size_t length, std::size_t source);
    [[noreturn]] void Throw(SyntaxError error, std::size_t offset) const;
    template <typename Fn> auto Located(std::size_t offset, Fn&& fn) -> decltype(fn());

    void Directive();
    void OpenBlock(NodeType kind, std::size_t expressionAt);
    void ElseDirective(bool elseIf, std::size_t directiveAt);
    void EndDirective(std::size_t directiveAt);
    void IncludeDirective(std::size_t directiveAt);
    void AppendText(std::size_t from, std::size_t to);
    Node& Append(NodeType kind, std::size_t at);
    ast::ASTPtr ParenthesisExpression();
    void SetCurrent(Node* node);

    Processor& m_processor;
    std::string m_input;
    std::size_t m_pos = 0;
    std::size_t m_previous = 0;
    std::unique_ptr<Node> m_root;
    Node* m_current = nullptr;
    NodeList* m_children = nullptr;
    bool m_canBeOnTheSameLine = false;
    bool m_isOnTheSameLine = false;
    std::vector<Source> m_sources;
    std::vector<Segment> m_segments;
    std::vector<std::size_t> m_includeEnds;
};

} // namespace shardel
