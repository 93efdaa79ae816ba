/*
 * Builds an expression tree from the tokens by recursive descent. parse enters at parseAssign, and
 * each level gets its operands from the next one, down to parsePrimary, which reads literals,
 * names, calls and if expressions and re-enters at parseAssign for most nested parts. The levels
 * share pos, the index of the next unread token, which only moves forward. Two separate bounds
 * apply: Make limits the height of the tree, and parsePrimary limits the depth of the recursion.
 */
#include "shardel/Parser.h"

#include "shardel/Limits.h"

#include <algorithm>
#include <charconv>
#include <system_error>
#include <utility>

namespace shardel::ast {

using lexer::Token;
using lexer::TokenType;

namespace {

int HeightOf(const ASTPtr& node) {
    return node ? node->height : 0;
}

// Every node is made here so that the height bound holds for the whole tree.
template <typename Kind> ASTPtr Make(Kind kind, SourcePosition position, int childHeight) {
    // A leaf passes 0 and gets height 1, so with a bound of 64 a node whose tallest child has
    // height 64 is refused. Checking at creation means that no taller tree ever exists, not even
    // while parsing.
    const int height = childHeight + 1;
    if (height > kMaxExpressionDepth) {
        throw SyntaxError("Expression nested too deeply", position);
    }
    return std::make_unique<ASTNode>(ASTNode{ASTTypes{std::move(kind)}, position, height});
}

int MaxHeight(const ASTList& list) {
    int height = 0;
    for (const ASTPtr& node : list) {
        height = std::max(height, HeightOf(node));
    }
    return height;
}

} // namespace

Parser::Parser(std::vector<Token> tokenList) : tokens(std::move(tokenList)) {}

ASTPtr Parser::parse() {
    return parseAssign();
}

// Once pos is past the end, the last token's position is reported, and an empty list gives a
// default position.
SourcePosition Parser::Here() const {
    if (pos < tokens.size()) {
        return tokens[pos].position;
    }
    return tokens.empty() ? SourcePosition{} : tokens.back().position;
}

void Parser::Unexpected() const {
    throw SyntaxError("Unexpected token", Here());
}

bool Parser::isNext(TokenType type) const {
    return pos < tokens.size() && tokens[pos].type == type;
}

bool Parser::match(TokenType type) {
    if (!isNext(type)) {
        return false;
    }
    ++pos;
    return true;
}

Token Parser::expect(TokenType type) {
    if (!isNext(type)) {
        Unexpected();
    }
    return tokens[pos++];
}

Token Parser::previous() const {
    // Before anything is consumed this gives a value-initialized Token, whose type is 0, the same
    // as Identifier; only its empty value tells it apart.
    return pos > 0 && pos <= tokens.size() ? tokens[pos - 1] : Token{};
}

// Parses one left-associative binary level: "a || b || c" becomes Or(Or(a, b), c), since each
// finished node becomes the left operand of the next. A chain of n plain operands has height n, so
// 64 pass and the 65th throws. The loop does not deepen the recursion, so only the check in Make
// catches long chains.
template <typename Kind, typename Next> ASTPtr Parser::ParseLevel(TokenType op, Next next) {
    ASTPtr left = (this->*next)();
    while (isNext(op)) {
        const SourcePosition at = tokens[pos].position;
        ++pos;
        ASTPtr right = (this->*next)();
        // Must be read before the moves below, which leave null pointers that would count as
        // height 0.
        const int height = std::max(HeightOf(left), HeightOf(right));
        Kind kind;
        kind.left = std::move(left);
        kind.right = std::move(right);
        left = Make(std::move(kind), at, height);
    }
    return left;
}

ASTPtr Parser::parseAssign() {
    ASTPtr left = parseOr();
    while (isNext(TokenType::Assign)) {
        const SourcePosition at = tokens[pos].position;
        ++pos;
        // Only a plain name can be assigned to, so "a[0] = 1" throws. So does "a = b = c": after
        // the first round `left` is an AssignNode, no longer a VariableNode.
        auto* target = left ? std::get_if<VariableNode>(&left->node) : nullptr;
        if (target == nullptr) {
            throw SyntaxError("Invalid assignment target", at);
        }
        ASTPtr value = parseOr();
        const int height = HeightOf(value);
        // `target` points into the node that `left` owns. Its content is moved out before the
        // assignment to `left` frees that node. The name is held directly in the AssignNode, so
        // only the value counts for the height.
        left = Make(AssignNode{std::move(*target), std::move(value)}, at, height);
    }
    return left;
}

// The order in which these levels call each other is the binding order: the further down the
// chain, the tighter it binds. "a || b && c" becomes Or(a, And(b, c)). A new binary operator needs
// its level linked in at the right place.
ASTPtr Parser::parseOr() {
    return ParseLevel<OrNode>(TokenType::Or, &Parser::parseAnd);
}
ASTPtr Parser::parseAnd() {
    return ParseLevel<AndNode>(TokenType::And, &Parser::parseEqual);
}
ASTPtr Parser::parseEqual() {
    return ParseLevel<EqualNode>(TokenType::Equal, &Parser::parseMul);
}
ASTPtr Parser::parseMul() {
    return ParseLevel<MulNode>(TokenType::Mul, &Parser::parseDiv);
}
ASTPtr Parser::parseDiv() {
    return ParseLevel<DivNode>(TokenType::Div, &Parser::parseAdd);
}
ASTPtr Parser::parseAdd() {
    return ParseLevel<AddNode>(TokenType::Add, &Parser::parseSub);
}
ASTPtr Parser::parseSub() {
    return ParseLevel<SubNode>(TokenType::Sub, &Parser::parseIn);
}
ASTPtr Parser::parseIn() {
    return ParseLevel<InNode>(TokenType::In, &Parser::parseRange);
}
ASTPtr Parser::parseRange() {
    return ParseLevel<RangeNode>(TokenType::Range, &Parser::parsePrimary);
}

ASTPtr Parser::parsePrimary() {
    if (pos >= tokens.size()) {
        Unexpected();
    }
    // Nesting re-enters the parser through here, so this bounds its recursion.
    struct Nesting {
        int& level;
        ~Nesting() { --level; }
    } nesting{++m_nesting};
    // The destructor of `nesting` lowers the count on every way out, including exceptions.
    // Parentheses make no node, so Make cannot see them and this check has to: 63 pairs around one
    // name reach level 64 and pass, one more pair throws.
    if (m_nesting > kMaxExpressionDepth) {
        throw SyntaxError("Expression nested too deeply", Here());
    }

    const Token& token = tokens[pos];
    const SourcePosition at = token.position;
    switch (token.type) {
    case TokenType::LParen: {
        ++pos;
        ASTPtr inner = parseAssign();
        expect(TokenType::RParen);
        return inner;
    }
    case TokenType::Integer: {
        ++pos;
        std::int32_t value = 0;
        const std::string& text = token.value;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // Overflow is reported through `ec`, and the comparison with the end rejects text that was
        // only partly read. 2147483647 is the largest integer accepted.
        if (ec != std::errc() || end != text.data() + text.size()) {
            throw SyntaxError("Number out of range", at);
        }
        return Make(IntegerNode{value}, at, 0);
    }
    case TokenType::Float: {
        ++pos;
        float value = 0.0f;
        const std::string& text = token.value;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (ec != std::errc() || end != text.data() + text.size()) {
            throw SyntaxError("Number out of range", at);
        }
        return Make(FloatNode{value}, at, 0);
    }
    // There is no separate node for booleans; true and false become the integers 1 and 0.
    case TokenType::True:
        ++pos;
        return Make(IntegerNode{1}, at, 0);
    case TokenType::False:
        ++pos;
        return Make(IntegerNode{0}, at, 0);
    case TokenType::If: {
        ++pos;
        IfNode node;
        node.condition = parseAssign();
        expect(TokenType::Then);
        node.body = parseAssign();
        int height = std::max(HeightOf(node.condition), HeightOf(node.body));
        // Any number of elseif parts may follow, including none, but the else is required, so one
        // branch is always there to give a value. "if a then 1 elseif b then 2 else 3" yields one
        // entry in elseIfs and height 2.
        while (match(TokenType::Elseif)) {
            ElseIfNode part;
            part.condition = parseAssign();
            expect(TokenType::Then);
            part.body = parseAssign();
            height = std::max({height, HeightOf(part.condition), HeightOf(part.body)});
            node.elseIfs.push_back(std::move(part));
        }
        expect(TokenType::Else);
        node.elseBody = parseAssign();
        height = std::max(height, HeightOf(node.elseBody));
        return Make(std::move(node), at, height);
    }
    case TokenType::Quote:
        ++pos;
        return Make(QuoteNode{token.value}, at, 0);
    case TokenType::Not: {
        ++pos;
        // Taking just a primary makes "!" bind tighter than every binary operator: "!a == b"
        // compares the negated a with b. Each further "!" also counts toward the nesting bound.
        ASTPtr operand = parsePrimary();
        const int height = HeightOf(operand);
        return Make(NotNode{std::move(operand)}, at, height);
    }
    case TokenType::Identifier: {
        ++pos;
        VariableNode name{previous().value};
        if (match(TokenType::LBracket)) {
            ASTList indices;
            do {
                // Consecutive brackets are gathered into one node, so "a[1][2]" has two indices in
                // source order. An index is a single primary, so a compound one needs its own
                // parentheses, as in "a[(i + 1)]".
                indices.push_back(parsePrimary());
                expect(TokenType::RBracket);
            } while (match(TokenType::LBracket));
            const int height = MaxHeight(indices);
            return Make(ArrayAccessNode{std::move(name), std::move(indices)}, at, height);
        }
        if (match(TokenType::LParen)) {
            ASTList args;
            // Testing for ")" before each argument allows both "f()" and a comma after the last
            // argument, as in "f(a,)".
            while (!isNext(TokenType::RParen)) {
                args.push_back(parseAssign());
                if (!match(TokenType::Comma)) {
                    break;
                }
            }
            expect(TokenType::RParen);
            const int height = MaxHeight(args);
            return Make(FunctionCallNode{std::move(name), std::move(args)}, at, height);
        }
        return Make(std::move(name), at, 0);
    }
    default:
        Unexpected();
    }
}

} // namespace shardel::ast
