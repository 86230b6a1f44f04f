// Carbon's Folder Manager: FSFindFolder finds a system folder of a domain as an FSRef, and
// FSRefMakePath turns that into a POSIX path. On Linux the user domain's Application Support
// folder is the XDG data home, the local domain's a configurable folder, and the current user's
// folder the account's home from the password database.
#pragma once

#include "carbon/MacTypes.h"

using Boolean = unsigned char;
using OSType = UInt32;
using FSVolumeRefNum = SInt16;

// An opaque reference to a file-system object, 80 bytes as on the Mac.
struct FSRef {
    UInt8 hidden[80];
};
static_assert(sizeof(FSRef) == 80);

// Domains, passed where a volume reference goes.
constexpr FSVolumeRefNum kOnAppropriateDisk = -32767;
constexpr FSVolumeRefNum kSystemDomain = -32766;
constexpr FSVolumeRefNum kLocalDomain = -32765;
constexpr FSVolumeRefNum kNetworkDomain = -32764;
constexpr FSVolumeRefNum kUserDomain = -32763;

// Folder types: four-character codes, the first character in the most significant byte.
constexpr OSType kApplicationSupportFolderType = 0x61737570;  // 'asup'
constexpr OSType kCurrentUserFolderType = 0x63757372;         // 'cusr'

// Results: 0 on success; fnfErr when there is no such folder (or it is missing and was not to be
// created); -50 (paramErr, declared with the Core Foundation types) for a null or unknown
// reference or a buffer too small.
enum : OSErr { fnfErr = -43 };

// Finds the folder of `folderType` in `domain` (kOnAppropriateDisk means the user domain). A
// missing folder is created (with its missing parents, mode 0755) when createFolder is set,
// otherwise it gives fnfErr. Types other than the two above give fnfErr.
OSErr FSFindFolder(FSVolumeRefNum domain, OSType folderType, Boolean createFolder, FSRef* foundRef);

// Writes the NUL-terminated path of `ref` into `path`; -50 when the path and its NUL do not fit
// in pathBufferSize bytes (nothing is written then) or the reference is not one that FSFindFolder
// made.
OSStatus FSRefMakePath(const FSRef* ref, UInt8* path, UInt32 pathBufferSize);

namespace standin {

// Sets the local domain's Application Support folder; null restores the default, the first
// absolute entry of XDG_DATA_DIRS, else "/usr/local/share".
void setLocalApplicationSupportFolder(const char* path);

}  // namespace standin
