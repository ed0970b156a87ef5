// verification_lists.cpp - the Verification's use of the number lists and the
// user file: what it logs, shows and ends on.
#include <cerrno>
#include <string>

#include "board/number_lists.h"
#include "board/user_file.h"
#include "platform/wall_clock.h"
#include "programs/torvik/run_end.h"
#include "programs/torvik/verification.h"

namespace torvik {

namespace {

// The process may open no more files (ulimit -n, or the system's table):
// that is no fault of the list, and its own line says so.
bool OutOfDescriptors(int error) { return error == EMFILE || error == ENFILE; }

}  // namespace

void Verification::EndOutOfDescriptors(const std::string& dosName) {
  const std::string text = "Out of file descriptors: unable to open " + dosName + ".";
  LogLine(text);
  services_.console.PutGlyphLine(text);
  EndRun();
}

void Verification::TranslateNumber(PString& number) {
  if (!ApplyTranslations(ListPath(Config.TRANSLATE), number)) {
    if (OutOfDescriptors(errno)) EndOutOfDescriptors(ListPath(Config.TRANSLATE));
    const char* text = "Unable to open translate file.";
    WriteCodedLine(text);
    LogLine(text);
    EndRun();
  }
  LogLine("Number translated: " + number.str());
}

bool Verification::IsUnwanted(const PString& number) {
  // A list not made yet lists nothing: the first AddToUnwanted creates it.
  switch (ScanPrefixList(ListPath(Config.UNWANTED), number)) {
    case ListScan::kMatch:
      LogLine("Number found in unwanted list.");
      return true;
    case ListScan::kNoMatch:
      return false;
    case ListScan::kCannotOpen:
      break;
  }
  // An unwanted number must not pass because no file could be opened.
  if (OutOfDescriptors(errno)) EndOutOfDescriptors(ListPath(Config.UNWANTED));
  return false;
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
  if (OutOfDescriptors(errno)) EndOutOfDescriptors(ListPath(Config.TOLL));
  LogLine("Unable to open toll file.");
  services_.console.PutGlyphLine("Unable to open " + ListPath(Config.TOLL));
  EndRun();
}

void Verification::AddToUnwanted(const PString& number) {
  LogLine("Adding user to unwanted file.");
  const std::int32_t day = Today();  // the date first, as every stamp reads the clock
  const std::int32_t seconds = SecondsNow();
  PString line = UnwantedLine(number, User.UserName(), day, seconds);
  const char* text = nullptr;
  switch (AppendListLine(ListPath(Config.UNWANTED), line)) {
    case ListAppend::kAppended:
      return;
    case ListAppend::kCannotOpen:
      if (OutOfDescriptors(errno)) EndOutOfDescriptors(ListPath(Config.UNWANTED));
      text = "Unable to open or create unwanted file.";
      break;
    case ListAppend::kWriteFailed:
      // Opened, and the line did not go in whole (a full disk): none of it is left.
      text = "Unable to write to unwanted file.";
      break;
  }
  LogLine(text);
  WriteCodedLine(text);
  EndRun();
}

bool Verification::FindDuplicatePhone(const PString& number) {
  // A scan of a large file stops for a signal between its blocks.
  const auto stop = [this] { return pendingSignal_ != nullptr && pendingSignal_() != 0; };
  DuplicateResult result = ::torvik::FindDuplicatePhone(UserFilePath(), number, stop);
  switch (result.scan) {
    case DuplicateScan::kFound:
      LogLine("Duplicate phone number (" + result.userName.str() + ").");
      return true;
    case DuplicateScan::kNotFound:
      return false;
    case DuplicateScan::kStopped:
      CheckSignals();  // ends the run as the signal says
      return false;
    case DuplicateScan::kCannotOpen:
      break;
  }
  if (OutOfDescriptors(errno)) EndOutOfDescriptors(UserFilePath());
  WriteCodedLine("Unable to open user file.");
  EndRun();
}

}  // namespace torvik
