// lab-check: the learner's check of a lab. It builds the lab's program from
// the tree's sources as they stand, plays the lab's runs against it and
// tells in a few lines what differs, or that every check passes.
//
//   build/test/labs/lab-check              lists the labs and how the tree
//                                          stands with each
//   build/test/labs/lab-check NAME         checks the lab NAME
//   build/test/labs/lab-check NAME --from TOP
//                                          checks it in the tree whose top
//                                          folder is TOP
//
// Status 0 where every check passes (or after the list), 1 where one fails or
// the program does not build, 2 for a use that names no lab.
#include "lab.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int usage_status = 2;

int usage(const std::string &problem, const std::string &top) {
    std::fprintf(stderr, "lab-check: %s\nusage: lab-check [NAME] [--from TOP]\n", problem.c_str());
    std::string known;
    for (const std::string &name : testsupport::lab_names(top))
        known += " " + name;
    if (!known.empty())
        std::fprintf(stderr, "The labs are:%s\n", known.c_str());
    return usage_status;
}

const char *state_name(testsupport::State state) {
    return state == testsupport::State::passes  ? "passes"
           : state == testsupport::State::fails ? "fails"
                                                : "does not build";
}

// Every lab, its technique, and whether its check passes in this tree.
int list(const std::string &top) {
    const std::vector<std::string> names = testsupport::lab_names(top);
    std::size_t width = 0;
    for (const std::string &name : names)
        width = std::max(width, name.size());
    std::printf("The labs of %s, and how its sources stand with each:\n\n", top.c_str());
    for (const std::string &name : names) {
        try {
            const testsupport::Lab lab = testsupport::read_lab(top, name);
            std::printf("  %-*s  %-52s  %s\n", static_cast<int>(width), name.c_str(),
                        lab.technique.c_str(), state_name(testsupport::check_lab(lab, top).state));
        } catch (const std::exception &e) {
            std::printf("  %-*s  cannot be read: %s\n", static_cast<int>(width), name.c_str(),
                        e.what());
        }
        std::fflush(stdout);
    }
    std::printf("\nbuild/test/labs/lab-check NAME checks one lab and tells what differs.\n");
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string top = DEMOS_SOURCE_DIR, name;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--from" && i + 1 < args.size())
            top = args[++i];
        else if (args[i].starts_with("-") || !name.empty())
            return usage("what is " + args[i] + "?", DEMOS_SOURCE_DIR);
        else
            name = args[i];
    }
    if (!fs::is_directory(top))
        return usage("there is no folder " + top, DEMOS_SOURCE_DIR);
    top = fs::absolute(top).lexically_normal().string();
    if (name.empty())
        return list(top);
    const std::vector<std::string> names = testsupport::lab_names(top);
    if (std::find(names.begin(), names.end(), name) == names.end())
        return usage("there is no lab " + name + " in " + top + "/labs", top);
    try {
        const testsupport::Checked checked =
            testsupport::check_lab(testsupport::read_lab(top, name), top);
        std::fputs(checked.report.c_str(), stdout);
        return checked.state == testsupport::State::passes ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "lab-check: %s\n", e.what());
        return usage_status;
    }
}
