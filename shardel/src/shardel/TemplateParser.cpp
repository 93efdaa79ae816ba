/*
 * Turns template text into a node tree in one scan from left to right. Run looks for "@", and
 * Directive stores the text before it and then adds an expression, opens or closes a block, or
 * carries out an include. m_pos is the scan position and m_previous the start of text not yet
 * stored; a handler must leave both behind what it consumed. m_current and m_children name the
 * open block that receives new nodes. An include inserts its body into m_input during the scan, so
 * positions are kept as offsets, and the segment and source tables turn an offset back into a
 * file, line and column for errors.
 */
#include "shardel/TemplateParser.h"

#include "shardel/Header.h"
#include "shardel/Lexer.h"
#include "shardel/Limits.h"
#include "shardel/Parser.h"
#include "shardel/Processor.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace shardel {

namespace {

bool IsSpace(char ch) {
    return std::isspace(static_cast<unsigned char>(ch)) != 0;
}

// Takes the text of one expression without its "@"; errors leave here for the caller to place in
// the template.
ast::ASTPtr ParseText(std::string text) {
    lexer::Lexer lexer(std::move(text));
    ast::Parser parser(lexer.tokenize());
    return parser.parse();
}

} // namespace

// Cuts a balanced group, outer parentheses included: from "(a(b))c" it returns "(a(b))" and moves
// position to "c". The caller must stand on the "(". Characters are counted without regard to
// quotes, so parentheses in a string must balance too. On an error position is unchanged.
std::string get_parenthesis(std::string::const_iterator& position, std::string::const_iterator end) {
    int count = 0;
    for (auto it = position; it != end; ++it) {
        if (*it == '(') {
            ++count;
        } else if (*it == ')') {
            --count;
        }
        if (count == 0) {
            std::string text(position, it + 1);
            position = it + 1;
            return text;
        }
    }
    throw SyntaxError("Unterminated parenthesis");
}

ast::ASTPtr parse_parenthesis(std::string::const_iterator& position, std::string::const_iterator end) {
    return ParseText(get_parenthesis(position, end));
}

// Works like get_parenthesis but drops the outer braces: "{a{b}}c" gives "a{b}" and leaves
// position at "c".
std::string get_accolade(std::string::const_iterator& position, std::string::const_iterator end) {
    int count = 0;
    for (auto it = position; it != end; ++it) {
        if (*it == '{') {
            ++count;
        } else if (*it == '}') {
            --count;
        }
        if (count == 0) {
            // If the first character is no brace, the count is zero at once and position equals
            // it; position + 1 would then lie behind the end of the range, so an empty range is
            // used.
            std::string text(position == it ? it : position + 1, it);
            position = it + 1;
            return text;
        }
    }
    throw SyntaxError("Unterminated accolade");
}

ast::ASTPtr parse_accolade(std::string::const_iterator& position, std::string::const_iterator end) {
    return ParseText(get_accolade(position, end));
}

// Takes the longest run of letters and underscores, so digits end a keyword. With no such
// character the result is empty and position stays.
std::string get_keyword(std::string::const_iterator& position, std::string::const_iterator end) {
    auto it = position;
    while (it != end && ((*it >= 'a' && *it <= 'z') || (*it >= 'A' && *it <= 'Z') || *it == '_')) {
        ++it;
    }
    std::string keyword(position, it);
    position = it;
    return keyword;
}

// The template itself is source 0, with an empty name, and one segment covers all of it until an
// include splits it.
TemplateParser::TemplateParser(Processor& processor, std::string input, std::uint32_t lineOffset)
    : m_processor(processor), m_input(std::move(input)) {
    AddSource(std::string(), m_input, lineOffset);
    m_segments.push_back(Segment{0, m_input.size(), 0, 0});
}

// Records the offset at which each line starts: "a\nbc" gives 0 and 2. Offsets count within this
// source's own text, not within m_input.
void TemplateParser::AddSource(std::string name, const std::string& text, std::uint32_t lineOffset) {
    Source source{std::move(name), {0}, lineOffset};
    for (std::size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1)) {
        source.lineStarts.push_back(i + 1);
    }
    m_sources.push_back(std::move(source));
}

TemplateParser::Place TemplateParser::Locate(std::size_t offset) const {
    // Segments are sorted by start and cover the input without gaps; take the last that starts at or before
    // the offset and is not empty (the end of the input belongs to the last segment).
    auto it = std::upper_bound(m_segments.begin(), m_segments.end(), offset,
                               [](std::size_t value, const Segment& segment) { return value < segment.start; });
    if (it != m_segments.begin()) {
        --it;
    }
    while (it != m_segments.begin() && it->length == 0) {
        --it;
    }
    const Segment& segment = *it;
    const Source& source = m_sources[segment.source];
    const std::size_t local = segment.sourceOffset + (std::max(offset, segment.start) - segment.start);
    const auto next = std::upper_bound(source.lineStarts.begin(), source.lineStarts.end(), local);
    const auto line = static_cast<std::size_t>(next - source.lineStarts.begin());
    const std::size_t column = local - source.lineStarts[line - 1] + 1;
    return Place{{static_cast<std::uint32_t>(line + source.lineOffset), static_cast<std::uint32_t>(column)},
                 segment.source};
}

// Runs `fn` and places any error of the language it throws at the template position of `offset`.
template <typename Fn> auto TemplateParser::Located(std::size_t offset, Fn&& fn) -> decltype(fn()) {
    // offset is passed by value, so the error is placed where the caller started even if fn has
    // moved m_pos.
    try {
        return fn();
    } catch (SyntaxError& error) {
        const Place place = Locate(offset);
        error.Locate(place.position, m_sources[place.source].name);
        throw;
    } catch (RuntimeError& error) {
        const Place place = Locate(offset);
        error.Locate(place.position, m_sources[place.source].name);
        throw;
    }
}

void TemplateParser::Throw(SyntaxError error, std::size_t offset) const {
    const Place place = Locate(offset);
    error.Locate(place.position, m_sources[place.source].name);
    throw error;
}

// Both pointers must change together, since Append takes the parent from one and the list from the
// other.
void TemplateParser::SetCurrent(Node* node) {
    m_current = node;
    m_children = &get_children(*node);
}

// Adds a node to the open block. Nodes live on the heap, so the returned reference and stored Node
// pointers stay valid when the list grows. An offset of npos leaves the node without a place.
Node& TemplateParser::Append(NodeType kind, std::size_t at) {
    auto node = std::make_unique<Node>();
    node->node = std::move(kind);
    node->parent = m_current;
    node->depth = m_current->depth + 1;
    if (at != std::string::npos) {
        const Place place = Locate(at);
        node->position = place.position;
        node->source = m_sources[place.source].name;
    }
    m_children->push_back(std::move(node));
    return *m_children->back();
}

// Empty text is stored as well: ElseDirective counts on a text node following every closed block.
void TemplateParser::AppendText(std::size_t from, std::size_t to) {
    Append(TextNode{m_input.substr(from, to - from)}, std::string::npos);
}

std::unique_ptr<Node> TemplateParser::Run() {
    m_root = std::make_unique<Node>();
    m_root->node = RootNode{};
    SetCurrent(m_root.get());

    // The size is read anew on each pass because an include makes m_input longer.
    while (m_pos < m_input.size()) {
        if (!m_canBeOnTheSameLine) {
            // Only directives matter outside the line-block test.
            const std::size_t at = m_input.find('@', m_pos);
            if (at == std::string::npos) {
                m_pos = m_input.size();
                break;
            }
            m_pos = at;
        }
        const char ch = m_input[m_pos];
        if (m_canBeOnTheSameLine) {
            // m_canBeOnTheSameLine holds from a block's opening to the end of that line;
            // m_isOnTheSameLine records that something other than white space was seen there. In
            // "@if(a) x\n" the "x" makes it a line block, which needs no "@end".
            if (!IsSpace(ch)) {
                m_isOnTheSameLine = true;
            }
            if (ch == '\n') {
                if (m_isOnTheSameLine && m_current->parent != nullptr) {
                    // A block with text after its directive ends with its line; the line feed also starts the
                    // parent's next text so that the parent keeps the line break.
                    AppendText(m_previous, m_pos + 1);
                    SetCurrent(m_current->parent);
                    m_canBeOnTheSameLine = false;
                    // m_isOnTheSameLine stays set, which lets an else on a following line find the
                    // block just closed.
                    m_previous = m_pos;
                } else {
                    m_canBeOnTheSameLine = false;
                    m_isOnTheSameLine = false;
                }
            }
        }
        if (ch == '@') {
            Directive();
        } else {
            ++m_pos;
        }
    }

    // Stores what follows the last directive. Any block still open is then an error, placed at its
    // opening; a line block whose line has no line feed counts as open too.
    AppendText(m_previous, m_input.size());
    if (m_current != m_root.get()) {
        SyntaxError error("Unterminated block");
        error.Locate(m_current->position, m_current->source);
        throw error;
    }
    return std::move(m_root);
}

// Expects m_pos on the "(" directly after the keyword and moves it behind the matching ")" once
// the expression has parsed.
ast::ASTPtr TemplateParser::ParenthesisExpression() {
    const std::size_t at = m_pos;
    return Located(at, [&] {
        auto it = m_input.cbegin() + static_cast<std::ptrdiff_t>(m_pos);
        ast::ASTPtr expression = parse_parenthesis(it, m_input.cend());
        m_pos = static_cast<std::size_t>(it - m_input.cbegin());
        return expression;
    });
}

void TemplateParser::Directive() {
    const std::size_t directiveAt = m_pos;
    // The preceding text belongs to the block open now, so it must be stored before the directive
    // can change m_current.
    AppendText(m_previous, m_pos);
    ++m_pos;

    if (m_pos < m_input.size() && m_input[m_pos] == '{') {
        const std::size_t braceAt = m_pos;
        std::string text = Located(braceAt, [&] {
            auto it = m_input.cbegin() + static_cast<std::ptrdiff_t>(m_pos);
            std::string cut = get_accolade(it, m_input.cend());
            m_pos = static_cast<std::size_t>(it - m_input.cbegin());
            return cut;
        });
        // A missing brace is reported at the "{", an error in the expression one character later:
        // in "@{x}" these are offsets 1 and 2.
        ast::ASTPtr expression = Located(braceAt + 1, [&] { return ParseText(std::move(text)); });
        Append(VariableNode{std::move(expression)}, braceAt + 1);
        m_previous = m_pos;
        return;
    }

    auto it = m_input.cbegin() + static_cast<std::ptrdiff_t>(m_pos);
    const std::string keyword = get_keyword(it, m_input.cend());
    m_pos = static_cast<std::size_t>(it - m_input.cbegin());
    // Text resumes behind the keyword, so the keyword itself does not reach the output.
    m_previous = m_pos;

    if (keyword == "if" || keyword == "for") {
        const std::size_t expressionAt = m_pos;
        ast::ASTPtr condition = ParenthesisExpression();
        if (keyword == "if") {
            OpenBlock(IfNode{std::move(condition), {}, nullptr, {}}, expressionAt);
        } else {
            OpenBlock(ForNode{std::move(condition), {}}, expressionAt);
        }
    } else if (keyword == "elseif" || keyword == "else") {
        ElseDirective(keyword == "elseif", directiveAt);
    } else if (keyword == "end") {
        EndDirective(directiveAt);
    } else if (keyword == "include") {
        IncludeDirective(directiveAt);
    }
    // Any other keyword is dropped together with its "@".
}

// Opens a block as the new current node and starts the line-block test for the rest of the line.
// The depth limit also bounds the recursion of evaluate_node, which goes one level deeper per
// block; blocks from includes count in the same tree.
void TemplateParser::OpenBlock(NodeType kind, std::size_t expressionAt) {
    if (m_current->depth + 1 > kMaxBlockDepth) {
        Throw(SyntaxError("Blocks nested too deeply"), expressionAt);
    }
    Node& block = Append(std::move(kind), expressionAt);
    SetCurrent(&block);
    m_previous = m_pos;
    m_canBeOnTheSameLine = true;
    m_isOnTheSameLine = false;
}

void TemplateParser::ElseDirective(bool elseIf, std::size_t directiveAt) {
    Node* ifNode = nullptr;
    if (std::holds_alternative<IfNode>(m_current->node)) {
        ifNode = m_current;
    } else if (auto* part = std::get_if<ElseIfNode>(&m_current->node)) {
        ifNode = part->parentIf;
    } else {
        // After a line block the if stands just before the text that followed it.
        if (!m_isOnTheSameLine || m_children->size() < 2) {
            Throw(SyntaxError("Else without if"), directiveAt);
        }
        // Directive has just stored the text before this else, possibly only a line feed, so the
        // last child is that text and the one before it is the closed block.
        Node* candidate = (*m_children)[m_children->size() - 2].get();
        if (std::holds_alternative<IfNode>(candidate->node)) {
            ifNode = candidate;
        } else if (auto* earlier = std::get_if<ElseIfNode>(&candidate->node)) {
            // An else-if leads back to the first if, so a whole chain is recorded on one IfNode.
            ifNode = earlier->parentIf;
        } else {
            Throw(SyntaxError("Else without if"), directiveAt);
        }
    }
    auto& ifBlock = std::get<IfNode>(ifNode->node);
    if (ifBlock.elseBody != nullptr) {
        Throw(SyntaxError("Else without if"), directiveAt);
    }

    // The new part becomes a sibling of the if, not its child. This also closes the previous part,
    // so one "@end" closes the whole chain.
    SetCurrent(ifNode->parent);
    if (elseIf) {
        const std::size_t expressionAt = m_pos;
        ast::ASTPtr condition = ParenthesisExpression();
        OpenBlock(ElseIfNode{std::move(condition), {}, ifNode}, expressionAt);
        // OpenBlock has made the new block current, so m_current can be recorded only after that
        // call.
        ifBlock.elseIfs.push_back(m_current);
    } else {
        OpenBlock(ElseNode{}, directiveAt);
        ifBlock.elseBody = m_current;
    }
}

void TemplateParser::EndDirective(std::size_t directiveAt) {
    if (m_current == m_root.get()) {
        Throw(SyntaxError("Unmatched end at " + m_input.substr(m_pos)), directiveAt);
    }
    SetCurrent(m_current->parent);
    // An "@end" on the line of a line block closes that block itself; the line end then closes nothing more.
    if (m_canBeOnTheSameLine) {
        m_canBeOnTheSameLine = false;
        m_isOnTheSameLine = false;
    }
}

// Runs during parsing, so the path can use context items but not loop variables, and an include
// inside an if is loaded whatever its condition gives.
void TemplateParser::IncludeDirective(std::size_t directiveAt) {
    if (!m_processor.m_include_loader) {
        RuntimeError error("Include loader not set");
        const Place place = Locate(directiveAt);
        error.Locate(place.position, m_sources[place.source].name);
        throw error;
    }
    // m_includeEnds holds the end offsets of the bodies that enclose the scan, innermost last.
    // Those ending at or before this directive are done and dropped, so the size is the current
    // nesting depth; a file that includes itself stops at the limit.
    while (!m_includeEnds.empty() && m_includeEnds.back() <= directiveAt) {
        m_includeEnds.pop_back();
    }
    if (m_includeEnds.size() >= static_cast<std::size_t>(kMaxIncludeDepth)) {
        Throw(SyntaxError("Include depth exceeded"), directiveAt);
    }

    const std::size_t expressionAt = m_pos;
    ast::ASTPtr expression = ParenthesisExpression();
    const std::string path = Located(expressionAt, [&] {
        ContextTypes value = m_processor.evaluate(expression);
        auto* text = std::get_if<std::string>(&value);
        if (text == nullptr) {
            throw SyntaxError("Include path must be a string");
        }
        return std::move(*text);
    });

    std::uint32_t headerLines = 0;
    const std::string body = Located(directiveAt, [&] {
        std::optional<std::string> loaded = m_processor.m_include_loader(path);
        if (!loaded) {
            throw SyntaxError("Failed to load include from" + path);
        }
        std::string text = ReadHeader(*loaded, headerLines);
        // m_input keeps text already scanned, so many small includes add up towards the limit too.
        if (m_input.size() + text.size() > kMaxExpandedSize) {
            throw SyntaxError("Included text too large");
        }
        return text;
    });

    // Splice the body in after the directive's ")" and scan it like the rest of the input.
    const std::size_t at = m_pos;
    // m_pos stays at the insertion point, so the scan continues with the first character of the
    // body.
    m_input.insert(at, body);
    AddSource(path, body, headerLines);
    SpliceSegment(at, body.size(), m_sources.size() - 1);

    // The body lies inside each enclosing include, so their ends move back by its length.
    for (std::size_t& end : m_includeEnds) {
        end += body.size();
    }
    m_includeEnds.push_back(at + body.size());
    // Without this the "(path)" part would be stored as text, since m_previous still points behind
    // the keyword.
    m_previous = at;
}

// Enters an included body into the segment table. Splicing 10 characters at 40 into a segment of
// 100 gives 0 to 40, the new 40 to 50, and a tail from 50 to 110 whose source offset is 40, so
// later text keeps its original lines.
void TemplateParser::SpliceSegment(std::size_t at, std::size_t length, std::size_t source) {
    // Only segments not yet scanned lie at or after the splice point, so this touches few of them.
    std::size_t i = m_segments.size();
    while (i > 0 && m_segments[i - 1].start >= at) {
        m_segments[--i].start += length;
    }
    if (i > 0) {
        Segment& before = m_segments[i - 1];
        if (at < before.start + before.length) {
            const std::size_t head = at - before.start;
            const Segment tail{at + length, before.length - head, before.source, before.sourceOffset + head};
            before.length = head;
            m_segments.insert(m_segments.begin() + static_cast<std::ptrdiff_t>(i), tail);
        }
    }
    // The tail went in at the same index, so this insertion puts the new segment in front of it
    // and keeps the table sorted.
    m_segments.insert(m_segments.begin() + static_cast<std::ptrdiff_t>(i), Segment{at, length, source, 0});
}

std::unique_ptr<Node> Processor::parse(std::string input) {
    return ParseBody(std::move(input), 0);
}

std::unique_ptr<Node> Processor::ParseBody(std::string input, std::uint32_t lineOffset) {
    // The parser can be discarded after Run: nodes hold copies of their text and source names, and
    // ownership of the tree passes to the caller.
    TemplateParser parser(*this, std::move(input), lineOffset);
    return parser.Run();
}

} // namespace shardel
