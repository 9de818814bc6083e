#include "store/record_store_call.h"

#include "platform/fault.h"
#include "screen/services.h"

namespace vq {

int RecordStoreCall(RecordStore store, int operation, KeyedFile& file, std::string& key, int keyNumber) {
  file.length = static_cast<std::uint16_t>(file.buffer.size());
  const int status =
      store.manager.Call(operation, file.block, file.buffer, file.length, key, keyNumber);
  if (IsOrdinaryStatus(status)) return status;

  Console& console = store.console;
  ShowStoreStatus(console, status);
  switch (status) {
    case 11:
    case 12:
      throw ProgramFault{kErrorFileNotFound, kAtRecordStore,
                         std::string(file.definition->name) + " is missing or cannot be opened."};
    case 18:
      throw ProgramFault{kErrorDiskFull, kAtRecordStore,
                         "The disk holding " + std::string(file.definition->name) + " is full."};
    case 2:
    case 3:
    case 14:
    case 15:
    case 25:
    case 30:
      console.Print("Unable to Open Files ....");
      WaitSeconds(console, 4);
      throw ProgramEnd{};
    case 19:
      console.Print("Unrecoverable File Error ....");
      WaitSeconds(console, 4);
      throw ProgramEnd{};
    case 20:
      console.Print("The Record Manager is inactive ....");
      WaitSeconds(console, 4);
      throw ProgramEnd{};
    case 86:
      console.Print("File is full !!! ...");
      WaitSeconds(console, 5);
      return status;
    default:
      WaitSeconds(console, 5);
      return status;
  }
}

void ShowStoreStatus(Console& console, int status) {
  console.PrintAt(25, 3, "Btrieve Status");
  console.PrintNumber(status);
}

int OpenKeyedFile(RecordStore store, KeyedFile& file) {
  file.block.fill(' ');
  std::string name = file.definition->openName;
  return RecordStoreCall(store, keyed::kOpen, file, name, 0);
}

int CloseKeyedFile(RecordStore store, KeyedFile& file) {
  std::string none;
  return RecordStoreCall(store, keyed::kClose, file, none, 0);
}

int StopRecordManager(RecordStore store, KeyedFile& anyFile) {
  std::string none;
  return RecordStoreCall(store, keyed::kStop, anyFile, none, 0);
}

}  // namespace vq
