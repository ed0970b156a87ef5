// verification_lists.cpp - the Verification's use of the number lists and the
// user file: what it logs, shows and ends on.
#include <string>

#include "platform/wall_clock.h"
#include "verifier/number_lists.h"
#include "verifier/run_end.h"
#include "verifier/user_file.h"
#include "verifier/verification.h"

namespace torvik {

void Verification::TranslateNumber(PString& number) {
  if (!ApplyTranslations(ListPath(Config.TRANSLATE), number)) {
    const char* text = "Unable to open translate file.";
    WriteCodedLine(text);
    LogLine(text);
    EndRun();
  }
  LogLine("Number translated: " + number.str());
}

bool Verification::IsUnwanted(const PString& number) {
  // A list not made yet lists nothing: the first AddToUnwanted creates it.
  if (ScanPrefixList(ListPath(Config.UNWANTED), number) != ListScan::kMatch) return false;
  LogLine("Number found in unwanted list.");
  return true;
}

bool Verification::IsTollCall(const PString& number) {
  switch (ScanPrefixList(ListPath(Config.TOLL), number)) {
    case ListScan::kMatch:
      LogLine("Number listed as a toll call.");
      return true;
    case ListScan::kNoMatch:
      return false;
    case ListScan::kCannotOpen:
      break;
  }
  LogLine("Unable to open toll file.");
  services_.console.PutLine("Unable to open " + ListPath(Config.TOLL));
  EndRun();
}

void Verification::AddToUnwanted(const PString& number) {
  LogLine("Adding user to unwanted file.");
  const std::int32_t day = Today();  // the date first, as every stamp reads the clock
  const std::int32_t seconds = SecondsNow();
  PString line = UnwantedLine(number, User.UserName(), day, seconds);
  if (!AppendListLine(ListPath(Config.UNWANTED), line)) {
    const char* text = "Unable to open or create unwanted file.";
    LogLine(text);
    WriteCodedLine(text);
    EndRun();
  }
}

bool Verification::FindDuplicatePhone(const PString& number) {
  DuplicateResult result = ::torvik::FindDuplicatePhone(UserFilePath(), number);
  switch (result.scan) {
    case DuplicateScan::kFound:
      LogLine("Duplicate phone number (" + result.userName.str() + ").");
      return true;
    case DuplicateScan::kNotFound:
      return false;
    case DuplicateScan::kCannotOpen:
      break;
  }
  WriteCodedLine("Unable to open user file.");
  EndRun();
}

}  // namespace torvik
