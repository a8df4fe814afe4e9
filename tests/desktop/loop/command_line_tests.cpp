/*
 * Checks that read_request answers with the first argument that is exactly --help or --version,
 * and with a plain run when there is none.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/loop/command_line.h"

TEST(CommandLine, OnlyHelpAndVersionAreAskedForTheRestIgnored) {
    using desktop::Request;
    struct Case {
        std::vector<const char*> arguments;
        Request request;
    };
    // The order on the command line decides, not a rank between the two: --version before --help
    // gives version, and the reverse gives help.
    const Case cases[] = {
        {{}, Request::run},
        {{"--help"}, Request::help},
        {{"--version"}, Request::version},
        {{"ignored", "--version"}, Request::version},
        {{"--root", "--version", "--help"}, Request::version},
        {{"--help", "--version"}, Request::help},
        // As the demo takes no arguments, nothing near them is taken for them.
        {{"--foo"}, Request::run},
        {{"-help", "-h", "-version", "-V", "help"}, Request::run},
        {{"--help=all", "--versions"}, Request::run},
    };
    for (const Case& c : cases) {
        // The first entry is the program's name. No null pointer closes the list, so the count
        // passed along is its only bound.
        std::vector<const char*> argv{"starfield"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        std::string context;
        for (const char* argument : c.arguments) context += std::string(" ") + argument;
        EXPECT_EQ(desktop::read_request(static_cast<int>(argv.size()), argv.data()), c.request)
            << "starfield" << context;
    }
}
