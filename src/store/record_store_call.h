// The program's single route to the record manager: makes the call with the
// file's buffer and position block, returns the ordinary statuses to the
// caller, and reports every other status on the message line.
#pragma once

#include <string>

#include "platform/console/console.h"
#include "platform/keyedfiles/record_manager.h"
#include "screen/video.h"
#include "store/keyed_files.h"

namespace vq {

// Statuses the caller examines itself.
constexpr bool IsOrdinaryStatus(int status) {
  return status == keyed::kOk || status == keyed::kKeyNotFound || status == keyed::kDuplicateKey ||
         status == keyed::kEndOfFile;
}

struct RecordStore {
  keyed::RecordManager& manager;
  Console& console;
  const Video& video;
};

// Makes one call on `file`. Statuses 0, 4, 5 and 9 return silently. Any
// other prints "Btrieve Status" and the number on row 25, then:
//   11, 12                  -> ProgramFault 53 (file not found)
//   18                      -> ProgramFault 61 (disk full)
//   2, 3, 14, 15, 25, 30    -> "Unable to Open Files ....", 4 s, ProgramEnd
//   19                      -> "Unrecoverable File Error ....", 4 s, ProgramEnd
//   20                      -> "The Record Manager is inactive ....", 4 s, ProgramEnd
//   86                      -> "File is full !!! ...", 5 s, returned
//   any other               -> 5 s, returned
// The key is the key text in and the found key out; for Open, the file name.
int RecordStoreCall(RecordStore store, int operation, KeyedFile& file, std::string& key, int keyNumber);

// "Btrieve Status" and the number at row 25, column 3, in the current colours.
void ShowStoreStatus(Console& console, int status);

// Open, Close and Stop, which need no key of their own.
int OpenKeyedFile(RecordStore store, KeyedFile& file);
int CloseKeyedFile(RecordStore store, KeyedFile& file);
int StopRecordManager(RecordStore store, KeyedFile& anyFile);

}  // namespace vq
