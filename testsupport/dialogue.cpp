/*
 * Reads a dialogue file into a Dialogue of named texts, named lists and runs, caches each
 * program's dialogue, and plays a run against a Session. read_into makes two passes. It first
 * gathers lines into entries, then acts on each entry by its keyword, following include lines
 * recursively and skipping runs in included files. dialogue finds a program's file under
 * DEMOS_SOURCE_DIR and keeps it in a static map, so each file is read at most once per process.
 * runs_as_written walks a run's steps in order, checks the screen at each wait before it types,
 * and checks the status and the remaining output at the end.
 */
#include "dialogue.h"

#include "compare.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace testsupport {

namespace fs = std::filesystem;

namespace {

// The steps' texts, those typed, those shown, or both, joined.
std::string joined(const std::vector<Step> &steps, bool typed, bool shown) {
    // A step is added by its own flag: a typed step only when typed is asked for, a shown step
    // only when shown is. With both true, the steps interleave in order, the way a terminal's echo
    // places each answer after the prompt before it.
    std::string text;
    for (const Step &step : steps)
        if (step.typed ? typed : shown)
            text += step.text;
    return text;
}

} // namespace

std::string DialogueRun::input() const {
    return joined(steps, true, false);
}

std::string DialogueRun::output() const {
    return joined(steps, false, true);
}

std::string DialogueRun::screen() const {
    return joined(steps, true, true);
}

bool DialogueRun::reads() const {
    // Found by joining the typed steps, so a run whose typed steps are all empty strings counts as
    // not reading.
    return !input().empty();
}

const std::string &Dialogue::text(const std::string &name) const {
    const auto found = texts.find(name);
    if (found == texts.end())
        throw std::runtime_error(path + " has no text " + name);
    return found->second;
}

const std::vector<std::string> &Dialogue::list(const std::string &name) const {
    const auto found = lists.find(name);
    if (found == lists.end())
        throw std::runtime_error(path + " has no list " + name);
    return found->second;
}

namespace {

// An error whose message names the file and the line already.
struct located_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One item of a line: a word (a keyword, a name or a number) or a quoted
// string, its escapes taken.
struct Item {
    bool quoted;
    std::string text;
};

// The items of one line, which holds no line end.
std::vector<Item> items_of(const std::string &line) {
    std::vector<Item> items;
    // Blanks between items are skipped. A quote starts a string that runs to the next unescaped
    // quote. Anything else is a word that ends at a blank or a quote, so the line x"y" gives the
    // word x and then the string y.
    for (std::size_t i = 0; i < line.size();) {
        const char c = line[i];
        if (c == ' ' || c == '\t') {
            ++i;
        } else if (c == '"') {
            std::string text;
            for (++i;; ++i) {
                if (i >= line.size())
                    throw std::runtime_error("a string without its closing quote");
                if (line[i] == '"')
                    break;
                if (line[i] != '\\') {
                    text += line[i];
                    continue;
                }
                if (++i >= line.size())
                    throw std::runtime_error("a backslash at the end of the line");
                switch (line[i]) {
                case 'n':
                    text += '\n';
                    break;
                case 't':
                    text += '\t';
                    break;
                case 'e':
                    text += '\033';
                    break;
                case '\\':
                    text += '\\';
                    break;
                case '"':
                    text += '"';
                    break;
                default:
                    throw std::runtime_error(std::string("the unknown escape \\") + line[i]);
                }
            }
            items.push_back({true, text});
            // Steps past the closing quote, where the inner loop stopped.
            ++i;
        } else {
            // When no blank or quote follows, end is npos: substr then takes the rest of the line,
            // and i jumps to the line's end.
            const std::size_t end = line.find_first_of(" \t\"", i);
            items.push_back({false, line.substr(i, end - i)});
            i = end == std::string::npos ? line.size() : end;
        }
    }
    return items;
}

// Reads the file into `into`, which may hold what other files gave it; an
// included file (`runs_too` false) gives its texts and lists alone.
void read_into(const std::string &path, Dialogue &into, bool runs_too) {
    std::ifstream file(path);
    if (!file)
        throw located_error(path + " cannot be read");
    // An entry may go on over the lines after it that begin with a blank.
    std::vector<std::pair<std::size_t, std::vector<Item>>> entries;
    std::string line;
    for (std::size_t number = 1; std::getline(file, line); ++number) {
        try {
            // Empty lines, blank lines and lines starting with # are skipped. A # after a leading
            // blank is not a comment: that line continues the entry above it, with # as a word.
            if (line.empty() || line[0] == '#' ||
                line.find_first_not_of(" \t") == std::string::npos)
                continue;
            std::vector<Item> items = items_of(line);
            // A line starting with a blank appends its items to the previous entry. The entry
            // keeps the number of its first line, and errors cite that number.
            if (line[0] == ' ' || line[0] == '\t') {
                if (entries.empty())
                    throw std::runtime_error("a continued line with nothing before it");
                entries.back().second.insert(entries.back().second.end(), items.begin(),
                                             items.end());
            } else {
                entries.push_back({number, items});
            }
        } catch (const std::runtime_error &e) {
            // Turns any tokenizing error into a message of the form path:number: what.
            throw located_error(path + ":" + std::to_string(number) + ": " + e.what());
        }
    }
    // Entries are acted on only after the whole file is read, so every continued line has joined
    // its entry first. Order still counts. A show step can name only texts defined above it, or in
    // files included above it. args, type, show and status act on the last run begun.
    for (const auto &entry : entries) {
        const std::size_t number = entry.first;
        const std::vector<Item> &items = entry.second;
        try {
            const std::string &keyword = items[0].text;
            if (items[0].quoted)
                throw std::runtime_error("a string where a keyword should be");
            // The strings after the keyword, and after a name where it takes one.
            const auto strings = [&](std::size_t from) {
                std::vector<std::string> texts;
                for (std::size_t i = from; i < items.size(); ++i) {
                    if (!items[i].quoted)
                        throw std::runtime_error("the word " + items[i].text +
                                                 " where a string should be");
                    texts.push_back(items[i].text);
                }
                return texts;
            };
            const auto name = [&] {
                if (items.size() < 2 || items[1].quoted)
                    throw std::runtime_error(keyword + " without a name");
                return items[1].text;
            };
            const auto current = [&]() -> DialogueRun & {
                if (into.runs.empty())
                    throw std::runtime_error(keyword + " before any run");
                return into.runs.back();
            };
            if (keyword == "text") {
                std::string text;
                for (const std::string &part : strings(2))
                    text += part;
                into.texts[name()] = text;
            } else if (keyword == "list") {
                into.lists[name()] = strings(2);
            } else if (keyword == "include") {
                const std::vector<std::string> files = strings(1);
                if (files.size() != 1)
                    throw std::runtime_error("include takes one file");
                // The included path is taken relative to this file's folder. Its texts and lists
                // go into the same Dialogue and replace earlier ones of the same name; its runs
                // are skipped.
                read_into((fs::path(path).parent_path() / files[0]).string(), into, false);
            } else if (!runs_too) {
                continue; // an included file gives its texts and lists alone
            } else if (keyword == "run") {
                const std::vector<std::string> title = strings(1);
                if (title.size() != 1)
                    throw std::runtime_error("run takes one title");
                // A new run starts with no args, no steps and status 0. Later args, type, show and
                // status entries fill it.
                into.runs.push_back({title[0], {}, {}, 0});
            } else if (keyword == "args") {
                current().args = strings(1);
            } else if (keyword == "type") {
                std::string text;
                for (const std::string &part : strings(1))
                    text += part;
                current().steps.push_back({true, text});
            } else if (keyword == "show") {
                // Strings as they stand, names for the texts defined before.
                std::string text;
                for (std::size_t i = 1; i < items.size(); ++i)
                    text += items[i].quoted ? items[i].text : into.text(items[i].text);
                current().steps.push_back({false, text});
            } else if (keyword == "status") {
                // Only a single unquoted run of digits is accepted, so a negative status or a word
                // such as ok is refused before stoi sees it.
                if (items.size() != 2 || items[1].quoted ||
                    items[1].text.find_first_not_of("0123456789") != std::string::npos)
                    throw std::runtime_error("status takes one number");
                current().status = std::stoi(items[1].text);
            } else {
                throw std::runtime_error("the unknown keyword " + keyword);
            }
        } catch (const located_error &) {
            throw;
        } catch (const std::runtime_error &e) {
            throw located_error(path + ":" + std::to_string(number) + ": " + e.what());
        }
    }
}

} // namespace

// Uses the same tokenizer as a dialogue line, so "a" "b\n" gives a and b followed by a newline.
std::vector<std::string> quoted_strings(const std::string &text) {
    std::vector<std::string> strings;
    for (const Item &item : items_of(text)) {
        if (!item.quoted)
            throw std::runtime_error("the word " + item.text + " where a string should be");
        strings.push_back(item.text);
    }
    return strings;
}

Dialogue read_dialogue(const std::string &path) {
    Dialogue d;
    d.path = path;
    read_into(path, d, true);
    return d;
}

const Dialogue &dialogue(std::string_view program) {
    // std::less<> lets a string_view find a string key without building a string. References into
    // a std::map stay valid when later entries are added, so callers may keep the reference this
    // returns.
    static std::map<std::string, Dialogue, std::less<>> read;
    if (const auto found = read.find(program); found != read.end())
        return found->second;
    // The program's folder is one of the source tree's top folders.
    const std::string file = std::string(program) + ".dialogue";
    // The first top-level folder that holds the file wins; deeper folders are not searched.
    for (const fs::directory_entry &folder : fs::directory_iterator(DEMOS_SOURCE_DIR))
        if (folder.is_directory() && fs::exists(folder.path() / file))
            return read.emplace(program, read_dialogue((folder.path() / file).string()))
                .first->second;
    throw std::runtime_error("no folder of " DEMOS_SOURCE_DIR " holds " + file);
}

::testing::AssertionResult runs_as_written(Session &session, const DialogueRun &r, bool terminal) {
    // On a terminal the screen passes through without_cr before every comparison; through a pipe
    // it is compared as it stands.
    const auto screen = [&] { return terminal ? without_cr(session.screen()) : session.screen(); };
    std::string shown; // what the dialogue shows up to here
    for (const Step &step : r.steps) {
        // Shown steps only extend what the screen should hold. The session itself is checked only
        // at the next typed step and at the end.
        if (!step.typed) {
            shown += step.text;
            continue;
        }
        if (!session.wait_until_reading())
            return ::testing::AssertionFailure()
                   << "does not wait for " << in_quotes(step.text) << ":\n"
                   << same_output(shown, screen()).message();
        // What it printed before it waits is all on its way; a screen that
        // is no beginning of what the dialogue shows can only grow apart.
        if (terminal)
            session.wait_for_screen([&](const std::string &s) {
                return !shown.starts_with(without_cr(s)) || without_cr(s) == shown;
            });
        else
            session.drain();
        if (screen() != shown)
            return ::testing::AssertionFailure()
                   << "waits for " << in_quotes(step.text) << " where "
                   << same_output(shown, screen()).message();
        session.type(step.text);
        // On a terminal the typed answer is echoed, so it becomes part of what the screen must
        // show at the next wait. Through a pipe it never appears in the output.
        if (terminal)
            shown += step.text;
    }
    const int status = session.finish();
    // The final check covers the whole run: screen() on a terminal, output() through a pipe. A
    // wrong status also carries that comparison's message.
    if (status != r.status)
        return ::testing::AssertionFailure()
               << "ended with status " << status << ", not " << r.status << "\n"
               << same_output(terminal ? r.screen() : r.output(), screen()).message();
    return same_output(terminal ? r.screen() : r.output(), screen());
}

} // namespace testsupport
