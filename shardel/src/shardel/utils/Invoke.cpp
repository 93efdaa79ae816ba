/*
 * Guards the step from a template call into native code: argument values reach a host callback
 * only after their number and kinds match its declaration. A HostFunction records the declared
 * kinds when it is built. For each call, invoke has CheckArgumentCount compare the count, then
 * compares the kinds one by one, and only then runs the callback. A refused call ends in a
 * SyntaxError that names the function.
 */
#include "shardel/utils/Invoke.h"

#include "shardel/Errors.h"
#include "shardel/Values.h"

#include <stdexcept>
#include <string>

namespace shardel {

const char* KindName(ValueKind kind) {
    switch (kind) {
    case ValueKind::Void:
        return "nothing";
    case ValueKind::Integer:
        return "an integer";
    case ValueKind::Float:
        return "a float";
    case ValueKind::BoolArray:
        return "a bool array";
    case ValueKind::IntArray:
        return "an int array";
    case ValueKind::FloatArray:
        return "a float array";
    case ValueKind::Range:
        return "a range";
    case ValueKind::String:
        return "a string";
    case ValueKind::Loop:
        return "a loop header";
    case ValueKind::Function:
        return "a host function";
    case ValueKind::Opaque:
        return "a host word";
    case ValueKind::Any:
        return "any value";
    }
    return "an unknown kind";
}

HostFunction::HostFunction(HostCallback function, std::initializer_list<ValueKind> kinds) : callback(function) {
    // Must come before the copy below, because parameters is a fixed array of kMaxHostArguments
    // entries and count is used as its index.
    if (kinds.size() > kMaxHostArguments) {
        throw std::invalid_argument("a host function takes at most 20 arguments");
    }
    for (ValueKind kind : kinds) {
        parameters[count++] = kind;
    }
}

void CheckArgumentCount(const HostFunction& function, std::size_t count, std::string_view name) {
    // Tested first so that a call over the limit is told the limit and not the declared count.
    if (count > kMaxHostArguments) {
        throw SyntaxError("Too many arguments to " + std::string(name) + ": at most " +
                          std::to_string(kMaxHostArguments));
    }
    if (count != function.count) {
        throw SyntaxError("Wrong number of arguments to " + std::string(name) + ": expected " +
                          std::to_string(function.count) + ", got " + std::to_string(count));
    }
}

ContextTypes invoke(const HostFunction& function, Processor& processor, std::span<const ContextTypes> args,
                    std::string_view name) {
    CheckArgumentCount(function, args.size(), name);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const ValueKind wanted = function.parameters[i];
        const ValueKind got = args[i].kind();
        // Kinds are compared without conversion: an integer passed where a float is declared is
        // refused.
        if (wanted != ValueKind::Any && wanted != got) {
            throw SyntaxError("Argument " + std::to_string(i + 1) + " of " + std::string(name) + " must be " +
                              KindName(wanted) + ", not " + KindName(got));
        }
    }
    // A default HostFunction declares no parameters and has no callback, so a call without
    // arguments gets this far.
    if (function.callback == nullptr) {
        throw SyntaxError("Unsupported function call " + std::string(name));
    }
    return function.callback(processor, args);
}

} // namespace shardel
