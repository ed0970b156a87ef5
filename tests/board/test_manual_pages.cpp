// The manual pages against the program: every key of torvik.cfg(5) with the
// default the verifier starts from, no key the verifier does not know, and
// every switch of the command line in torvik(1) and trkcheck(1), and
// --help and --version in the synopsis of every program's page.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "board/verifier_config.h"

namespace torvik {
namespace {

std::vector<std::string> PageLines(const std::string& page) {
  std::ifstream in(std::string(TORVIK_SOURCE_DIR) + "/man/" + page);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The text a roff word stands for: the escapes the pages use for a
// backslash, a grave accent and a minus sign.
std::string Unescaped(const std::string& word) {
  std::string text;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (word[i] == '\\' && i + 1 < word.size()) {
      const char next = word[++i];
      text += next == 'e' ? '\\' : next;
    } else {
      text += word[i];
    }
  }
  return text;
}

// The entries of the KEYS section: each key's name (".B KEY" after .TP or
// .TQ) with the lines that describe it.
std::map<std::string, std::vector<std::string>> KeyEntries(const std::vector<std::string>& page) {
  std::map<std::string, std::vector<std::string>> entries;
  bool inKeys = false;
  std::vector<std::string>* entry = nullptr;
  for (std::size_t i = 0; i < page.size(); ++i) {
    const std::string& line = page[i];
    if (line.rfind(".SH", 0) == 0) inKeys = line == ".SH KEYS";
    if (!inKeys) continue;
    const bool opens = i > 0 && (page[i - 1] == ".TP" || page[i - 1] == ".TQ") && line.rfind(".B ", 0) == 0;
    if (opens) {
      entry = &entries[line.substr(3)];
    } else if (line == ".TP" || line == ".TQ" || line.rfind(".SS", 0) == 0) {
      entry = nullptr;
    } else if (entry != nullptr) {
      entry->push_back(line);
    }
  }
  return entries;
}

TEST(ManualPages, TorvikCfgNamesEveryKeyWithItsDefault) {
  const auto entries = KeyEntries(PageLines("torvik.cfg.5"));
  const std::vector<ConfigValue> defaults = ConfigValues(VerifierConfig{});
  ASSERT_EQ(entries.size(), defaults.size()) << "a key in the page that the verifier does not know, or one left out";
  for (const ConfigValue& value : defaults) {
    const std::string key(value.key);
    SCOPED_TRACE(key);
    const auto found = entries.find(key);
    ASSERT_NE(found, entries.end());
    const std::vector<std::string>& text = found->second;
    ASSERT_FALSE(text.empty());
    switch (value.kind) {
      case ConfigKeyKind::kFlag:
        EXPECT_EQ(text[0], "Default off.");
        break;
      case ConfigKeyKind::kNumber:
        EXPECT_EQ(text[0].rfind("Default " + std::to_string(value.number) + ";", 0), 0u) << text[0];
        break;
      case ConfigKeyKind::kDate:
        EXPECT_EQ(text[0], "Default none (" + std::to_string(value.number) + ").");
        break;
      case ConfigKeyKind::kText:
        if (value.text.empty()) {
          EXPECT_EQ(text[0].rfind("No default", 0), 0u) << text[0];
          break;
        }
        // "Default", then ".B VALUE" or ".BR VALUE ." on the next line.
        ASSERT_GE(text.size(), 2u);
        EXPECT_EQ(text[0], "Default");
        std::istringstream words(text[1]);
        std::string macro, word;
        words >> macro >> word;
        EXPECT_TRUE(macro == ".B" || macro == ".BR") << text[1];
        EXPECT_EQ(Unescaped(word), value.text.str()) << text[1];
        break;
    }
  }
}

TEST(ManualPages, TheCommandLinePagesNameEverySwitch) {
  for (const std::string page : {"torvik.1", "trkcheck.1"}) {
    SCOPED_TRACE(page);
    const std::vector<std::string> lines = PageLines(page);
    ASSERT_FALSE(lines.empty());
    for (const char* option : {"\\-P", "\\-B", "\\-S", "\\-N", "\\-C"}) {
      bool named = false;
      for (const std::string& line : lines) {
        named = named ||
                ((line.rfind(".BI ", 0) == 0 || line.rfind(".B ", 0) == 0) && line.find(option) != std::string::npos);
      }
      EXPECT_TRUE(named) << option;
    }
  }
}

TEST(ManualPages, EveryProgramsSynopsisOffersHelpAndVersion) {
  for (const std::string page :
       {"torvik.1", "trkcheck.1", "trkuser.1", "txt2scr.1", "scr2txt.1", "scrview.1", "modemsim.1", "trklog.1"}) {
    SCOPED_TRACE(page);
    bool inSynopsis = false;
    bool offered = false;
    for (const std::string& line : PageLines(page)) {
      if (line.rfind(".SH", 0) == 0) inSynopsis = line == ".SH SYNOPSIS";
      offered = offered || (inSynopsis && line == R"(.BR \-\-help " | " \-\-version)");
    }
    EXPECT_TRUE(offered);
  }
}

}  // namespace
}  // namespace torvik
