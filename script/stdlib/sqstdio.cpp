// Standard io library: C-file wrappers (also used by the compiler's embed), the file class and script loading.
#include <cstdio>
#include <new>

#include "squirrel.h"
#include "sqstdio.h"

// ---------------------------------------------------------------------------------------------
// C-file wrappers. Every entry point tolerates a null handle and refuses negative sizes, so a
// script can never drive the C library into undefined behaviour through them.

SQFILE sqstd_fopen(const SQChar *filename, const SQChar *mode)
{
	if (!filename || !mode) return nullptr;
	return (SQFILE)std::fopen(filename, mode);
}

SQInteger sqstd_fread(SQUserPointer buffer, SQInteger size, SQInteger count, SQFILE file)
{
	if (!file || !buffer || size <= 0 || count <= 0) return 0;
	return (SQInteger)std::fread(buffer, (size_t)size, (size_t)count, (FILE *)file);
}

SQInteger sqstd_fwrite(const SQUserPointer buffer, SQInteger size, SQInteger count, SQFILE file)
{
	if (!file || !buffer || size <= 0 || count <= 0) return 0;
	return (SQInteger)std::fwrite(buffer, (size_t)size, (size_t)count, (FILE *)file);
}

SQInteger sqstd_fseek(SQFILE file, SQInteger offset, SQInteger origin)
{
	if (!file) return -1;
	int whence;
	switch (origin) {
	case SQ_SEEK_SET: whence = SEEK_SET; break;
	case SQ_SEEK_CUR: whence = SEEK_CUR; break;
	case SQ_SEEK_END: whence = SEEK_END; break;
	default: return -1;
	}
	return (SQInteger)std::fseek((FILE *)file, (long)offset, whence);
}

SQInteger sqstd_ftell(SQFILE file)
{
	if (!file) return -1;
	long pos = std::ftell((FILE *)file);
	// Positions beyond the 32-bit range cannot be represented by a script integer.
	if (pos < 0 || pos > 0x7FFFFFFFL) return -1;
	return (SQInteger)pos;
}

SQInteger sqstd_fflush(SQFILE file)
{
	if (!file) return -1;
	return (SQInteger)std::fflush((FILE *)file);
}

SQInteger sqstd_fclose(SQFILE file)
{
	if (!file) return -1;
	return (SQInteger)std::fclose((FILE *)file);
}

SQInteger sqstd_feof(SQFILE file)
{
	if (!file) return 1;
	return (SQInteger)std::feof((FILE *)file);
}
