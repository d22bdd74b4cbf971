/*
 * Splits a subcommand's arguments into positional arguments and named options in one pass, so
 * later Value, Has and CountOf calls only search the stored pairs. Parse must run first and clears
 * what any earlier Parse stored.
 */
#include "cli/Arguments.h"

#include <algorithm>

namespace kov::cli {
namespace {

bool Contains(std::initializer_list<std::string_view> names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

bool Arguments::Parse(const std::vector<std::string>& arguments, std::initializer_list<std::string_view> valueOptions,
                      std::initializer_list<std::string_view> flags, std::string& error) {
    positional_.clear();
    options_.clear();
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" or any one-character argument is positional, and after "--" every argument is
        // positional even when it starts with '-'.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            positional_.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = argument;
        std::optional<std::string> value;
        // Only a long option splits at '=': "--uut=DB" gives name "--uut" and value "DB", while
        // "-o=x" keeps "-o=x" as its name and so fails as unknown unless listed.
        if (const std::size_t equals = argument.find('='); argument.rfind("--", 0) == 0 && equals != std::string::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
        }
        // Checked against the options stored so far, so a repeat is rejected even when one copy
        // used "=" and the other did not.
        if (Has(name)) {
            error = "option " + name + " given twice";
            return false;
        }
        if (Contains(valueOptions, name)) {
            if (!value) {
                if (i + 1 >= arguments.size()) {
                    error = "option " + name + " needs a value";
                    return false;
                }
                // The next argument is taken as the value whatever it holds, so "-o --old" stores
                // "--old" as the output.
                value = arguments[++i];
            }
            options_.emplace_back(name, *value);
        } else if (Contains(flags, name) && !value) {
            options_.emplace_back(name, std::string());
        } else {
            error = "unknown option " + argument;
            return false;
        }
    }
    return true;
}

// A flag's stored value is an empty string, so Has is true for it while Value returns an engaged
// but empty string.
std::optional<std::string> Arguments::Value(std::string_view option) const {
    for (const auto& [name, value] : options_)
        if (name == option) return value;
    return std::nullopt;
}

bool Arguments::Has(std::string_view option) const { return Value(option).has_value(); }

int Arguments::CountOf(std::initializer_list<std::string_view> options) const {
    int count = 0;
    for (std::string_view option : options) count += Has(option) ? 1 : 0;
    return count;
}

}  // namespace kov::cli
