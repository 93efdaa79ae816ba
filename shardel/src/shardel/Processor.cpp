/*
 * Expands the loaded template into shader text. process has the whole body parsed into a node
 * tree, which also carries out the includes, and evaluate_node then walks that tree, calling
 * itself for the bodies of ifs and loops. Text collects in m_output and is trimmed line by line at
 * the end. Loops pass their variable to the body through m_items, the map that also holds the
 * host's context. The context, and the loader if the template includes anything, must therefore be
 * set before process runs.
 */
#include "shardel/Processor.h"

#include "shardel/Limits.h"

#include <array>
#include <cctype>
#include <charconv>
#include <string_view>
#include <type_traits>
#include <utility>

namespace shardel {

void Processor::populate(const ContextItems& items) {
    static constexpr std::array<std::pair<const char*, const char*>, 6> sReserved = {{
        {"@if", "Reserved keyword if"},
        {"@else", "Reserved keyword else"},
        {"@elseif", "Reserved keyword elseif"},
        {"@for", "Reserved keyword for"},
        {"@end", "Reserved keyword end"},
        {"@shardel", "Reserved keyword shardel"},
    }};
    // All names are checked before anything is stored, so a refused map leaves the previous
    // context as it was.
    for (const auto& [key, message] : sReserved) {
        if (items.find(key) != items.end()) {
            throw SyntaxError(message);
        }
    }
    // getTypes returns a reference to m_items, so a caller may pass that same map back in; the
    // copy is then skipped.
    if (&items != &m_items) {
        m_items = items;
    }
}

void Processor::bind_include_loader(IncludeFunc loader) {
    m_include_loader = std::move(loader);
}

std::string Processor::process() {
    // Each run starts from an empty buffer: a second run must not repeat the first one's text.
    m_output.clear();
    // The pass budget belongs to one run; without the reset, earlier runs would count against this
    // one.
    m_loopPasses = 0;
    {
        // The tree is owned here and freed however evaluation ends.
        const std::unique_ptr<Node> root = ParseBody(m_input, m_headerLines);
        evaluate_node(std::get<RootNode>(root->node).children);
    }

    std::string result;
    result.reserve(m_output.size());
    std::string_view rest = m_output;
    // isspace accepts only EOF and unsigned char values, so a negative char must be cast first.
    auto isSpace = [](char ch) { return std::isspace(static_cast<unsigned char>(ch)) != 0; };
    // "  a \n\n b" becomes "a\nb\n": the blank line is dropped and the last line gains a line
    // feed. On the last line lf is npos, so substr takes all that is left and rest becomes empty,
    // which ends the loop.
    while (!rest.empty()) {
        const std::size_t lf = rest.find('\n');
        std::string_view line = rest.substr(0, lf);
        rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
        while (!line.empty() && isSpace(line.front())) {
            line.remove_prefix(1);
        }
        while (!line.empty() && isSpace(line.back())) {
            line.remove_suffix(1);
        }
        if (!line.empty()) {
            result += line;
            result += '\n';
        }
    }
    m_output.clear();
    return result;
}

// Evaluates the expression of a template node and places any error of the language at the node in the file.
ContextTypes Processor::EvaluateAt(const ast::ASTNode* tree, const Node& where) {
    try {
        return evaluate(tree);
    } catch (SyntaxError& error) {
        // The error is caught by reference and rethrown with a bare throw, so the place written
        // here travels on with the same object.
        error.Locate(where.position, where.source);
        throw;
    } catch (RuntimeError& error) {
        error.Locate(where.position, where.source);
        throw;
    }
}

void Processor::Write(const ContextTypes& value) {
    switch (value.kind()) {
    case ValueKind::Void:
        return;
    case ValueKind::Integer: {
        // The longest value, -2147483648, takes 11 characters, so the conversion cannot run out of
        // room and ec needs no check.
        std::array<char, 16> text{};
        auto [end, ec] = std::to_chars(text.data(), text.data() + text.size(), std::get<std::int32_t>(value));
        m_output.append(text.data(), end);
        return;
    }
    case ValueKind::Float: {
        // As a stream writes a float by default: general format, 6 significant digits.
        std::array<char, 32> text{};
        // 0.5 is written as "0.5" and 1234567 as "1.23457e+06". Unlike a stream, to_chars ignores
        // the locale, so the decimal separator is a point on every host.
        auto [end, ec] = std::to_chars(text.data(), text.data() + text.size(), std::get<float>(value),
                                       std::chars_format::general, 6);
        m_output.append(text.data(), end);
        return;
    }
    case ValueKind::String:
        m_output += std::get<std::string>(value);
        return;
    default:
        throw SyntaxError("Unsupported type");
    }
}

void Processor::evaluate_node(const NodeList& children) {
    for (const std::unique_ptr<Node>& child : children) {
        const Node& node = *child;
        // The case numbers are positions in the NodeType variant and must change together with the
        // order of its alternatives.
        switch (node.node.index()) {
        case 1:
            m_output += std::get<TextNode>(node.node).text;
            break;
        case 2: {
            const ContextTypes value = EvaluateAt(std::get<VariableNode>(node.node).name.get(), node);
            // Write does not know which node it serves, so its error gets the place here.
            try {
                Write(value);
            } catch (SyntaxError& error) {
                error.Locate(node.position, node.source);
                throw;
            }
            break;
        }
        case 3: {
            const auto& branch = std::get<IfNode>(node.node);
            if (IsTrue(EvaluateAt(branch.condition.get(), node))) {
                evaluate_node(branch.children);
                break;
            }
            bool taken = false;
            // Conditions are tried in template order up to the first true one; later ones are not
            // evaluated. The pointers do not own the blocks: else-if nodes stand beside the if in
            // the parent's list, where this walk meets them again and skips them.
            for (const Node* part : branch.elseIfs) {
                const auto& elseIf = std::get<ElseIfNode>(part->node);
                if (IsTrue(EvaluateAt(elseIf.condition.get(), *part))) {
                    evaluate_node(elseIf.children);
                    taken = true;
                    break;
                }
            }
            if (!taken && branch.elseBody != nullptr) {
                evaluate_node(std::get<ElseNode>(branch.elseBody->node).children);
            }
            break;
        }
        case 6:
            EvaluateFor(node, std::get<ForNode>(node.node));
            break;
        default:
            // Else-if and else blocks are reached through their if.
            break;
        }
        // A loop can multiply a small template into any amount of text; the bound keeps it to what a shader needs.
        // The error is placed at the loop that made the text.
        if (m_output.size() > kMaxOutputSize) {
            // The test follows each child, also inside loop bodies, so a runaway loop stops within
            // the pass that crosses the limit.
            throw RuntimeError("Output too large");
        }
    }
}

// All loops of a run share the count: 10 outer passes around 100 inner ones use 1010. Exactly
// kMaxLoopPasses passes are allowed; the next one throws before its body runs.
void Processor::CountLoopPass() {
    if (++m_loopPasses > kMaxLoopPasses) {
        throw RuntimeError("Too many loop passes");
    }
}

// Evaluates the header once and keeps the result in a local, so the range or array view stays
// valid while the body changes m_items.
void Processor::EvaluateFor(const Node& where, const ForNode& node) {
    const ContextTypes header = EvaluateAt(node.condition.get(), where);
    const auto* context = std::get_if<ForContext>(&header);
    if (context == nullptr) {
        SyntaxError error("Invalid loop header");
        error.Locate(where.position, where.source);
        throw error;
    }
    try {
        switch (context->iterator.index()) {
        case 0: {
            const GeneratedRange range = std::get<GeneratedRange>(context->iterator);
            // The end is exclusive: 0 to 3 gives 0, 1 and 2, and a start at or past the end gives
            // no pass. The counter is separate from the item, so the body cannot change the number
            // of passes by assigning to the loop variable.
            for (std::uint64_t i = range.start; i < range.end; ++i) {
                CountLoopPass();
                m_items.insert_or_assign(context->name, static_cast<std::int32_t>(static_cast<std::uint32_t>(i)));
                evaluate_node(node.children);
            }
            m_items.erase(context->name);
            break;
        }
        case 1:
            array_iterate<bool>(node, *context);
            break;
        case 2:
            array_iterate<int>(node, *context);
            break;
        default:
            array_iterate<float>(node, *context);
            break;
        }
    } catch (RuntimeError& error) {
        // The pass and output limits throw without a place; the loop supplies it.
        error.Locate(where.position, where.source);
        throw;
    }
}

// Sets the loop variable to one element per pass. The view holds an address, not the elements, so
// the host's array must stay alive until the loop ends.
template <typename T> void Processor::array_iterate(const ForNode& node, const ForContext& context) {
    const std::string name = context.name;
    const MTDArray<T> view = std::get<MTDArray<T>>(context.iterator);
    // A view without dimensions has no elements to walk.
    const std::uint64_t n = view.dimensions.empty() ? 0 : view.dimensions.front();
    for (std::uint64_t i = 0; i < n; ++i) {
        // The index is narrowed to 32 bits. At 2147483648 it turns negative, and the cast back to
        // unsigned makes it larger than any such n, so the walk ends in an error.
        if (static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(i))) >= n) {
            throw RuntimeError("Index out of bounds");
        }
        // The loop walks the flat storage: for several dimensions, the first n stored elements.
        const std::uintptr_t address = view.ptr + static_cast<std::uintptr_t>(i * sizeof(T));
        const T value = LoadElement<T>(address);
        ContextTypes element;
        // A bool element reaches the body as the integer 1 or 0.
        if constexpr (std::is_same_v<T, bool>) {
            element = std::int32_t{value ? 1 : 0};
        } else if constexpr (std::is_same_v<T, int>) {
            element = std::int32_t{value};
        } else {
            element = value;
        }
        CountLoopPass();
        m_items.insert_or_assign(name, std::move(element));
        evaluate_node(node.children);
    }
    m_items.erase(name);
}

// The header only declares the template; these instantiations let callers in other source files
// link.
template void Processor::array_iterate<bool>(const ForNode&, const ForContext&);
template void Processor::array_iterate<int>(const ForNode&, const ForContext&);
template void Processor::array_iterate<float>(const ForNode&, const ForContext&);

} // namespace shardel
