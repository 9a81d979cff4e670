// The command line's forms are written once, in the program's usage, which
// --help prints; the README's synopsis and the manual page's SYNOPSIS and
// OPTIONS are checked against it, so that an option added to the program
// and not to them (or the other way round) fails here.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace spin {
namespace {

std::string ReadText(const std::string& file) {
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines of the usage, as --help prints them, from "Usage:" to the blank
// line after it.
std::vector<std::string> UsageLines() {
  FILE* pipe = ::popen(SPINWORD_BINARY " --help", "r");
  std::string help;
  char buffer[4096];
  for (size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    help.append(buffer, n);
  EXPECT_TRUE(pipe && ::pclose(pipe) == 0) << "spinword --help failed";
  std::vector<std::string> usage;
  bool in = false;
  for (const std::string& line : Lines(help)) {
    if (in && line.empty()) break;
    if (in) usage.push_back(line);
    in = in || line == "Usage:";
  }
  return usage;
}

// The long options named in `text` (troff's \- read as -).
std::set<std::string> OptionsIn(std::string text) {
  for (size_t at; (at = text.find("\\-")) != std::string::npos;) text.replace(at, 2, "-");
  std::set<std::string> options;
  const std::regex option("--[a-z][a-z-]*[a-z]");
  for (std::sregex_iterator it(text.begin(), text.end(), option), end; it != end; ++it)
    options.insert(it->str());
  return options;
}

std::set<std::string> OptionsIn(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return OptionsIn(text);
}

// The manual page's lines from `.SH NAME` to the next section.
std::vector<std::string> ManSection(const std::vector<std::string>& page, const std::string& name) {
  std::vector<std::string> section;
  bool in = false;
  for (const std::string& line : page) {
    if (line.starts_with(".SH ")) {
      if (in) break;
      in = line == ".SH " + name;
      continue;
    }
    if (in) section.push_back(line);
  }
  return section;
}

// What one set has that the other lacks, for the failure's message.
std::string Missing(const std::set<std::string>& from, const std::set<std::string>& in) {
  std::string missing;
  for (const std::string& o : from)
    if (!in.count(o)) missing += " " + o;
  return missing;
}

TEST(OptionList, TheReadmesSynopsisIsTheUsageAsHelpPrintsIt) {
  const std::vector<std::string> usage = UsageLines();
  ASSERT_FALSE(usage.empty());
  // The README shows it as an indented block: the usage's lines, two blanks
  // further in.
  const std::vector<std::string> readme = Lines(ReadText(SPINWORD_SOURCE_DIR "/README.md"));
  std::vector<std::string> block;
  for (size_t i = 0; i < readme.size(); ++i) {
    if (readme[i] != "  " + usage[0]) continue;
    for (size_t j = i; j < readme.size() && readme[j].starts_with("    "); ++j)
      block.push_back(readme[j].substr(2));
    break;
  }
  EXPECT_EQ(block, usage) << "the README's synopsis differs from spinword --help's usage; it "
                             "lacks:"
                          << Missing(OptionsIn(usage), OptionsIn(block));
}

TEST(OptionList, TheManualPageNamesEveryOptionOfTheUsageAndNoOther) {
  const std::set<std::string> usage = OptionsIn(UsageLines());
  ASSERT_GT(usage.size(), 20u);
  const std::vector<std::string> page = Lines(ReadText(SPINWORD_SOURCE_DIR "/dist/spinword.6"));
  const std::set<std::string> synopsis = OptionsIn(ManSection(page, "SYNOPSIS"));
  // In OPTIONS, each option is the tag of an entry: the line after .TP.
  std::vector<std::string> tags;
  const std::vector<std::string> options = ManSection(page, "OPTIONS");
  for (size_t i = 0; i + 1 < options.size(); ++i)
    if (options[i] == ".TP") tags.push_back(options[i + 1]);
  const std::set<std::string> described = OptionsIn(tags);
  EXPECT_EQ(Missing(usage, synopsis), "") << "missing from the manual page's SYNOPSIS";
  EXPECT_EQ(Missing(synopsis, usage), "") << "in the manual page's SYNOPSIS, not in the usage";
  EXPECT_EQ(Missing(usage, described), "") << "without an entry in the manual page's OPTIONS";
  EXPECT_EQ(Missing(described, usage), "") << "in the manual page's OPTIONS, not in the usage";
}

}  // namespace
}  // namespace spin
