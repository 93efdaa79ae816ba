/*
 * Computes the value of an expression by walking its tree recursively. `evaluate` turns an absent
 * node into integer 0 and hands others to Evaluate, which counts the nesting and picks a helper by
 * the node's kind. Binary kinds mostly share one helper, which evaluates both operands and passes
 * the values to a combining function. Names live in m_items, which assignments change during the
 * walk, so the order of evaluation matters and values needed later are copied first. Errors carry
 * the position of a node.
 */
#include "shardel/Limits.h"
#include "shardel/Processor.h"

#include <algorithm>
#include <array>
#include <limits>
#include <type_traits>
#include <vector>

namespace shardel {

// Names, not the whole namespace: ast's IfNode and ElseIfNode would hide the template nodes of the same name.
using ast::AddNode;
using ast::AndNode;
using ast::ArrayAccessNode;
using ast::AssignNode;
using ast::ASTList;
using ast::ASTNode;
using ast::ASTPtr;
using ast::ASTTypes;
using ast::BinaryNode;
using ast::DivNode;
using ast::EqualNode;
using ast::FloatNode;
using ast::FunctionCallNode;
using ast::InNode;
using ast::IntegerNode;
using ast::MulNode;
using ast::NotNode;
using ast::OrNode;
using ast::QuoteNode;
using ast::RangeNode;
using ast::SubNode;

namespace {

// Keeps the low 32 bits, so integer results wrap around: 2147483647 + 1 becomes -2147483648.
// Callers compute in 64 bits first, as overflow of a signed 32-bit sum would be undefined.
std::int32_t Wrap(std::int64_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

bool IsNumber(const ContextTypes& value) {
    return value.kind() == ValueKind::Integer || value.kind() == ValueKind::Float;
}

// Callers check IsNumber first; for another kind std::get throws std::bad_variant_access. Large
// integers lose precision: 16777217 becomes 16777216.
float AsFloat(const ContextTypes& value) {
    if (const auto* number = std::get_if<std::int32_t>(&value)) {
        return static_cast<float>(*number);
    }
    return std::get<float>(value);
}

// A float index is refused, not rounded, even when it is a whole number.
std::int32_t IndexValue(const ContextTypes& value, SourcePosition at) {
    const auto* index = std::get_if<std::int32_t>(&value);
    if (index == nullptr) {
        throw SyntaxError("Array index must be an integer", at);
    }
    return *index;
}

enum class Arith { Add, Sub, Mul, Div };

// The operand kinds are tried in order: two integers stay integer, a float on either side makes
// the result float, and two strings can only be added. So 7 / 2 gives 3, while 7 / 2.0 gives 3.5.
// Whatever is left over falls through to the error of its operation.
ContextTypes Arithmetic(Arith op, const ContextTypes& left, const ContextTypes& right, SourcePosition at) {
    const auto* li = std::get_if<std::int32_t>(&left);
    const auto* ri = std::get_if<std::int32_t>(&right);
    if (li != nullptr && ri != nullptr) {
        const std::int64_t a = *li;
        const std::int64_t b = *ri;
        switch (op) {
        case Arith::Add:
            return Wrap(a + b);
        case Arith::Sub:
            return Wrap(a - b);
        case Arith::Mul:
            return Wrap(a * b);
        case Arith::Div:
            if (b == 0) {
                throw SyntaxError("Invalid DIV operation, division by zero", at);
            }
            // The quotient would be 2147483648, one more than the largest 32-bit integer. Division
            // reports this instead of wrapping as the other operations do.
            if (a == std::numeric_limits<std::int32_t>::min() && b == -1) {
                throw SyntaxError("Invalid DIV operation, the quotient does not fit an integer", at);
            }
            return static_cast<std::int32_t>(a / b);
        }
    }
    // Two integers have returned or thrown above, so at least one operand is a float here. The
    // zero test does not apply to this branch.
    if (IsNumber(left) && IsNumber(right)) {
        const float a = AsFloat(left);
        const float b = AsFloat(right);
        switch (op) {
        case Arith::Add:
            return a + b;
        case Arith::Sub:
            return a - b;
        case Arith::Mul:
            return a * b;
        case Arith::Div:
            return a / b;
        }
    }
    const auto* ls = std::get_if<std::string>(&left);
    const auto* rs = std::get_if<std::string>(&right);
    // A string and a number are not joined: "a" + 1 ends in the ADD error below.
    if (op == Arith::Add && ls != nullptr && rs != nullptr) {
        return *ls + *rs;
    }
    switch (op) {
    case Arith::Add:
        throw SyntaxError("Invalid ADD operation", at);
    case Arith::Sub:
        throw SyntaxError("Invalid SUB operation", at);
    case Arith::Mul:
        throw SyntaxError("Invalid MUL operation", at);
    case Arith::Div:
        break;
    }
    throw SyntaxError("Invalid DIV operation", at);
}

// What a binary node makes of its two operands, evaluated left first.
template <Arith op> ContextTypes ArithmeticOf(const ContextTypes& left, const ContextTypes& right, SourcePosition at) {
    // Fixing the operation as a template argument gives each one the three-parameter form that
    // EvaluateBinary takes.
    return Arithmetic(op, left, right, at);
}

// Both operands are values by now, so nothing is short-circuited: an assignment or an error on the
// right takes effect even when the left side alone decides the result.
template <bool isOr> ContextTypes Logic(const ContextTypes& left, const ContextTypes& right, SourcePosition at) {
    if (left.kind() == ValueKind::Float || right.kind() == ValueKind::Float) {
        throw SyntaxError(isOr ? "Invalid OR operation, float are not supported"
                               : "Invalid AND operation, float are not supported",
                          at);
    }
    const bool result = isOr ? (IsTrue(left) || IsTrue(right)) : (IsTrue(left) && IsTrue(right));
    return std::int32_t{result ? 1 : 0};
}

// The kinds must match: comparing 1 with 1.0 throws instead of converting, and strings cannot be
// compared.
ContextTypes Equal(const ContextTypes& left, const ContextTypes& right, SourcePosition at) {
    if (left.kind() == ValueKind::Integer && right.kind() == ValueKind::Integer) {
        return std::int32_t{std::get<std::int32_t>(left) == std::get<std::int32_t>(right) ? 1 : 0};
    }
    if (left.kind() == ValueKind::Float && right.kind() == ValueKind::Float) {
        return std::int32_t{std::get<float>(left) == std::get<float>(right) ? 1 : 0};
    }
    throw SyntaxError("Invalid EQUAL operation", at);
}

ContextTypes Range(const ContextTypes& left, const ContextTypes& right, SourcePosition at) {
    const auto* start = std::get_if<std::int32_t>(&left);
    const auto* end = std::get_if<std::int32_t>(&right);
    if (start == nullptr || end == nullptr) {
        throw SyntaxError("Invalid range", at);
    }
    // Widening to int64 first keeps the sign bits, so -1 becomes 18446744073709551615 as an
    // unsigned bound. Whether the start lies before the end is not checked here.
    return GeneratedRange{static_cast<std::uint64_t>(static_cast<std::int64_t>(*start)),
                          static_cast<std::uint64_t>(static_cast<std::int64_t>(*end))};
}

template <typename T> ContextTypes ReadElement(std::uintptr_t address) {
    const T element = LoadElement<T>(address);
    // Booleans turn into the integers 1 and 0, so an element can be used in arithmetic and
    // conditions like other integers.
    if constexpr (std::is_same_v<T, bool>) {
        return std::int32_t{element ? 1 : 0};
    } else if constexpr (std::is_same_v<T, int>) {
        return std::int32_t{element};
    } else {
        return element;
    }
}

} // namespace

// The name must be present and hold an MTDArray<T>, as neither is tested here; EvaluateArrayAccess
// checks both. With one index per dimension the result is a single element, read directly. Another
// number of indices goes to the array's own `get`.
template <typename T> ContextTypes read_array(Processor& processor, const ASTNode& node) {
    const auto& access = std::get<ArrayAccessNode>(node.node);
    const ASTList& indices = access.arrayIndices;
    const std::size_t n = indices.size();
    // The view is copied before the indices run: an index expression may assign the name.
    const auto& held = std::get<MTDArray<T>>(processor.m_items.find(access.name.name)->second);

    if (n == held.dimensions.size()) {
        if (n > 4) {
            throw SyntaxError("We dont support array indexes bigger than 4", node.position);
        }
        // `held` refers into m_items and may dangle once an index expression has run. The loop
        // therefore uses only these local copies of the address and the sizes.
        const std::uintptr_t base = held.ptr;
        std::array<std::uint64_t, 4> dimensions{};
        std::copy(held.dimensions.begin(), held.dimensions.end(), dimensions.begin());

        std::uint64_t flat = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::int32_t index =
                IndexValue(processor.evaluate(indices[i]), indices[i] ? indices[i]->position : node.position);
            // One comparison rejects both ends: a negative index, widened and then made unsigned,
            // is larger than a real dimension. The sum below relies on this check having passed.
            if (static_cast<std::uint64_t>(static_cast<std::int64_t>(index)) >= dimensions[i]) {
                throw RuntimeError("Index out of bounds", indices[i]->position);
            }
            // The last index varies fastest. For dimensions 2 and 3 with indices 1 and 2, flat
            // goes 0 * 2 + 1 = 1, then 1 * 3 + 2 = 5, the last of the six elements.
            flat = flat * dimensions[i] + static_cast<std::uint64_t>(index);
        }
        return ReadElement<T>(base + static_cast<std::uintptr_t>(flat * sizeof(T)));
    }

    // `at` below has three slots, so this test must come before the loop that fills it.
    if (n > 3) {
        throw SyntaxError("We dont support array indexes bigger than 3", node.position);
    }
    // Here the whole array object is copied, because `get` is called on it after the indices have
    // run.
    const MTDArray<T> view = held;
    std::array<std::int32_t, 3> at{};
    for (std::size_t i = 0; i < n; ++i) {
        at[i] = IndexValue(processor.evaluate(indices[i]), indices[i] ? indices[i]->position : node.position);
    }
    try {
        switch (n) {
        case 1:
            return view.get(at[0]);
        case 2:
            return view.get(at[0], at[1]);
        default:
            return view.get(at[0], at[1], at[2]);
        }
    } catch (RuntimeError& error) {
        // `get` is given no node, so its error can arrive without a position. The catch is by
        // reference and `throw;` rethrows the same object, which keeps the position set here.
        error.Place(node.position);
        throw;
    }
}

ContextTypes Processor::evaluate(const ASTNode* tree) {
    // This gives an if without an else the value 0 when no condition holds.
    if (tree == nullptr) {
        return std::int32_t{0};
    }
    return Evaluate(*tree);
}

ContextTypes Processor::Call(const ASTNode& node) {
    const auto& call = std::get<FunctionCallNode>(node.node);
    const std::string& name = call.name.name;
    auto found = m_items.find(name);
    // A name that holds something other than a function gets the same error as an unknown one.
    if (found == m_items.end() || found->second.kind() != ValueKind::Function) {
        throw SyntaxError("Unsupported function call " + name, node.position);
    }
    // Copied before the arguments run, which may assign the name.
    const HostFunction function = std::get<HostFunction>(found->second);
    try {
        // Counted before any argument is evaluated, so a call with the wrong number of arguments
        // does not carry out assignments inside them.
        CheckArgumentCount(function, call.args.size(), name);
        std::vector<ContextTypes> args;
        args.reserve(call.args.size());
        for (const ASTPtr& arg : call.args) {
            args.push_back(evaluate(arg));
        }
        return invoke(function, *this, args, name);
    } catch (SyntaxError& error) {
        // Place leaves a known position alone, so an error inside an argument keeps the position
        // of the inner node, and only one without a position gets that of the call.
        error.Place(node.position);
        throw;
    } catch (RuntimeError& error) {
        error.Place(node.position);
        throw;
    }
}

ContextTypes Processor::Evaluate(const ASTNode& node) {
    // The destructor lowers the count on every way out, exceptions included. It is set up before
    // the limit is tested, so the throw below also restores the level.
    struct Depth {
        int& level;
        ~Depth() { --level; }
    } depth{++m_evaluationDepth};
    // The count belongs to the processor, not to one tree, so a host function that evaluates again
    // through the processor it receives adds to the same depth.
    if (m_evaluationDepth > kMaxEvaluationDepth) {
        throw SyntaxError("Expression nested too deeply", node.position);
    }

    const SourcePosition at = node.position;
    const ASTTypes& kind = node.node;
    // The case numbers follow the order of ASTTypes. Inserting a kind in the middle means
    // renumbering the later cases, otherwise std::get asks for the wrong type and throws
    // std::bad_variant_access.
    switch (kind.index()) {
    case 0:
        return EvaluateVariable(std::get<ast::VariableNode>(kind), at);
    case 1:
        return std::get<IntegerNode>(kind).value;
    case 2:
        return std::get<FloatNode>(kind).value;
    case 3:
        return EvaluateArrayAccess(node);
    case 4:
        return Call(node);
    case 5:
        return EvaluateAssign(std::get<AssignNode>(kind), at);
    case 6:
        return EvaluateBinary(std::get<OrNode>(kind), at, Logic<true>);
    case 7:
        return EvaluateBinary(std::get<AndNode>(kind), at, Logic<false>);
    case 8:
        return EvaluateIf(std::get<ast::IfNode>(kind));
    // EvaluateIf reads its else-if parts straight from the IfNode, so they do not pass through
    // this case.
    case 9: // ElseIfNode on its own
        return std::int32_t{0};
    case 10:
        return EvaluateBinary(std::get<EqualNode>(kind), at, Equal);
    case 11:
        return EvaluateBinary(std::get<AddNode>(kind), at, ArithmeticOf<Arith::Add>);
    case 12:
        return EvaluateBinary(std::get<SubNode>(kind), at, ArithmeticOf<Arith::Sub>);
    case 13:
        return EvaluateBinary(std::get<DivNode>(kind), at, ArithmeticOf<Arith::Div>);
    case 14:
        return EvaluateBinary(std::get<MulNode>(kind), at, ArithmeticOf<Arith::Mul>);
    case 15:
        return EvaluateIn(std::get<InNode>(kind), at);
    case 16:
        return EvaluateBinary(std::get<RangeNode>(kind), at, Range);
    case 17:
        return EvaluateNot(std::get<NotNode>(kind), at);
    case 18:
        return std::get<QuoteNode>(kind).value;
    default:
        throw SyntaxError("Unsupported type", at);
    }
}

ContextTypes Processor::EvaluateVariable(const ast::VariableNode& variable, SourcePosition at) {
    auto found = m_items.find(variable.name);
    if (found == m_items.end()) {
        throw SyntaxError("Unknown variable " + variable.name, at);
    }
    // Only these kinds can be read as plain values. A function named without a call, for example,
    // ends in the error.
    switch (found->second.kind()) {
    case ValueKind::Integer:
    case ValueKind::Float:
    case ValueKind::String:
    case ValueKind::BoolArray:
    case ValueKind::IntArray:
    case ValueKind::FloatArray:
        return found->second;
    default:
        throw SyntaxError("Unsupported type", at);
    }
}

ContextTypes Processor::EvaluateArrayAccess(const ASTNode& node) {
    const std::string& name = std::get<ArrayAccessNode>(node.node).name.name;
    auto found = m_items.find(name);
    if (found == m_items.end()) {
        throw SyntaxError("Unknown variable " + name, node.position);
    }
    // The kind stored now decides the element type, which is what read_array relies on when it
    // looks the name up again. Nothing is evaluated between the two lookups.
    switch (found->second.kind()) {
    case ValueKind::BoolArray:
        return read_array<bool>(*this, node);
    case ValueKind::IntArray:
        return read_array<int>(*this, node);
    case ValueKind::FloatArray:
        return read_array<float>(*this, node);
    default:
        throw SyntaxError("Invalid array access", node.position);
    }
}

ContextTypes Processor::EvaluateAssign(const AssignNode& assign, SourcePosition at) {
    ContextTypes value = evaluate(assign.value);
    const ValueKind valueKind = value.kind();
    if (valueKind == ValueKind::Range || valueKind == ValueKind::String || valueKind == ValueKind::Loop) {
        throw SyntaxError("Invalid assign operation", at);
    }
    // An existing entry is replaced whatever its kind, even an array or a function in use. This is
    // why Call and read_array take copies before they run other expressions.
    m_items.insert_or_assign(assign.name.name, std::move(value));
    return Void{};
}

// Conditions are tried in order up to the first true one, and only the body chosen is evaluated,
// so assignments in the other bodies do not happen.
ContextTypes Processor::EvaluateIf(const ast::IfNode& branch) {
    if (IsTrue(evaluate(branch.condition))) {
        return evaluate(branch.body);
    }
    for (const ast::ElseIfNode& part : branch.elseIfs) {
        if (IsTrue(evaluate(part.condition))) {
            return evaluate(part.body);
        }
    }
    return evaluate(branch.elseBody);
}

ContextTypes Processor::EvaluateBinary(const BinaryNode& binary, SourcePosition at, Combine combine) {
    // Separate statements fix the order, which C++ leaves open for function arguments. Each result
    // is held by value, so an assignment on the right cannot alter the left.
    const ContextTypes left = evaluate(binary.left);
    const ContextTypes right = evaluate(binary.right);
    return combine(left, right, at);
}

ContextTypes Processor::EvaluateIn(const BinaryNode& binary, SourcePosition at) {
    // The left side is not evaluated: only its name is taken, so the loop variable need not exist
    // yet.
    const auto* name = binary.left ? std::get_if<ast::VariableNode>(&binary.left->node) : nullptr;
    if (name == nullptr) {
        throw SyntaxError("The left side of in must be a name", at);
    }
    ContextTypes right = evaluate(binary.right);
    switch (right.kind()) {
    case ValueKind::Range:
        // Nothing is looped or assigned here. The result pairs the name with what to run over, for
        // the caller to use.
        return ForContext{name->name, std::get<GeneratedRange>(right)};
    case ValueKind::BoolArray:
        return ForContext{name->name, std::get<MTDArray<bool>>(std::move(right))};
    case ValueKind::IntArray:
        return ForContext{name->name, std::get<MTDArray<int>>(std::move(right))};
    case ValueKind::FloatArray:
        return ForContext{name->name, std::get<MTDArray<float>>(std::move(right))};
    default:
        throw SyntaxError("Invalid IN operation", at);
    }
}

// Only integers are accepted: 5 gives 0 and 0 gives 1, while a float or a string throws.
ContextTypes Processor::EvaluateNot(const NotNode& node, SourcePosition at) {
    const ContextTypes operand = evaluate(node.node);
    const auto* number = std::get_if<std::int32_t>(&operand);
    if (number == nullptr) {
        throw SyntaxError("Invalid NOT operation", at);
    }
    return std::int32_t{*number == 0 ? 1 : 0};
}

} // namespace shardel
