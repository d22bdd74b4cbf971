#pragma once
// A small command-line reader shared by the subcommands: positional arguments, options that take a
// value ("-o OUT", "--uut DB" or "--uut=DB") and flags ("--old").

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kov::cli {

class Arguments {
public:
    // False, with a reason in error, for an unknown option, an option without its value or an
    // option given twice.
    bool Parse(const std::vector<std::string>& arguments, std::initializer_list<std::string_view> valueOptions,
               std::initializer_list<std::string_view> flags, std::string& error);

    const std::vector<std::string>& Positional() const { return positional_; }
    std::optional<std::string> Value(std::string_view option) const;
    bool Has(std::string_view option) const;
    // How many of the given options were given.
    int CountOf(std::initializer_list<std::string_view> options) const;

private:
    std::vector<std::string> positional_;
    std::vector<std::pair<std::string, std::string>> options_;
};

}  // namespace kov::cli
