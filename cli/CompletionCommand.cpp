// zor-cli completion bash: a bash completion script written from the program's own table of commands and
// options, so that the installed completion cannot drift from what the program takes. Hidden from --help:
// the build runs it and installs its output.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "CliSupport.h"

namespace zor::cli {
namespace {

// What a value of an option (or a positional argument) can be completed with.
enum class ValueKind { Nothing, Files, Words };

bool IsWordChoice(const std::string& type) {
    if (type.find('|') == std::string::npos) return false;
    for (const char c : type) {
        if (c != '|' && (c < 'a' || c > 'z')) return false;
    }
    return true;
}

// Read from the type names the commands give their values: FILE, RECORD and BENCH are files, "a|b"
// lists the words taken; anything else (numbers, CH=V) has nothing to offer.
ValueKind KindOf(const CLI::Option& option, std::string* words) {
    const std::string type = option.get_type_name();
    if (type == "FILE" || type == "RECORD" || type == "BENCH") return ValueKind::Files;
    if (!IsWordChoice(type)) return ValueKind::Nothing;
    *words = type;
    for (char& c : *words) {
        if (c == '|') c = ' ';
    }
    return ValueKind::Words;
}

bool TakesValue(const CLI::Option& option) { return option.get_type_size_max() > 0 && option.get_expected_max() > 0; }

std::vector<std::string> OptionNames(const CLI::Option& option) {
    std::vector<std::string> names;
    for (const std::string& name : option.get_snames()) names.push_back("-" + name);
    for (const std::string& name : option.get_lnames()) names.push_back("--" + name);
    return names;
}

std::string Joined(const std::vector<std::string>& words, const char* separator) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : separator) + word;
    return text;
}

std::string Reply(ValueKind kind, const std::string& words) {
    switch (kind) {
    case ValueKind::Files: return "compopt -o filenames 2>/dev/null; mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")";
    case ValueKind::Words: return "mapfile -t COMPREPLY < <(compgen -W \"" + words + "\" -- \"$cur\")";
    case ValueKind::Nothing: break;
    }
    return "COMPREPLY=()";
}

bool Visible(const CLI::App* command) { return !command->get_group().empty(); }

std::string CommandCase(const CLI::App& command) {
    std::string text = "    " + command.get_name() + ")\n        case $prev in\n";
    std::vector<std::string> names;
    std::vector<std::string> takingNumbers;  // values with nothing to offer end the completion alike
    ValueKind positional = ValueKind::Nothing;
    std::string positionalWords;
    for (const CLI::Option* option : command.get_options()) {
        std::string words;
        const ValueKind kind = KindOf(*option, &words);
        if (!option->nonpositional()) {
            positional = kind;
            positionalWords = words;
            continue;
        }
        const std::vector<std::string> own = OptionNames(*option);
        names.insert(names.end(), own.begin(), own.end());
        if (!TakesValue(*option)) continue;
        if (kind == ValueKind::Nothing) {
            takingNumbers.insert(takingNumbers.end(), own.begin(), own.end());
        } else {
            text += "        " + Joined(own, "|") + ") " + Reply(kind, words) + "; return ;;\n";
        }
    }
    if (!takingNumbers.empty()) text += "        " + Joined(takingNumbers, "|") + ") return ;;\n";
    text += "        esac\n        case $cur in\n";
    text += "        -*) mapfile -t COMPREPLY < <(compgen -W \"" + Joined(names, " ") + "\" -- \"$cur\") ;;\n";
    text += "        *) " + Reply(positional, positionalWords) + " ;;\n        esac ;;\n";
    return text;
}

std::string BashCompletion(const CLI::App& program) {
    const std::string name = program.get_name();
    std::vector<std::string> top;
    std::string cases;
    for (const CLI::App* command : program.get_subcommands([](const CLI::App* command) { return Visible(command); })) {
        top.push_back(command->get_name());
        cases += CommandCase(*command);
    }
    for (const CLI::Option* option : program.get_options()) {
        const std::vector<std::string> own = OptionNames(*option);
        top.insert(top.end(), own.begin(), own.end());
    }
    return "# bash completion for " + name + ", written by `" + name + " completion bash` from its own options.\n"
           "_zor_cli() {\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} command= i\n"
           "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
           "        case ${COMP_WORDS[i]} in -*) ;; *) command=${COMP_WORDS[i]}; break ;; esac\n"
           "    done\n"
           "    COMPREPLY=()\n"
           "    case $command in\n"
           "    '') mapfile -t COMPREPLY < <(compgen -W \"" + Joined(top, " ") + "\" -- \"$cur\") ;;\n" +
           cases +
           "    esac\n"
           "}\n"
           "complete -F _zor_cli " + name + "\n";
}

}  // namespace

Command AddCompletionCommand(CLI::App& parent) {
    auto shell = std::make_shared<std::string>();
    // An empty group keeps the command out of --help.
    CLI::App* app = parent.add_subcommand("completion", "")->group("");
    app->add_option("shell", *shell)->check(CLI::IsMember({"bash"}))->required();
    // The command keeps the shell's string alive: the parser writes into it after this returns.
    return {app, [&parent, shell] {
                std::fputs(BashCompletion(parent).c_str(), stdout);
                if (std::fflush(stdout) != 0) return Fail(kExitFile, ZorCli::tr("writing the standard output failed"));
                return static_cast<int>(kExitDone);
            }};
}

}  // namespace zor::cli
