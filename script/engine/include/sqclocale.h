// Number conversions bound to one "C" locale object, whatever locale the host process uses.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <locale.h>

extern locale_t g_cLocale;

// strtod under the "C" locale.
double cl_strtod(const char* text, char** end);
// Bounded formatting under the "C" locale: never writes more than size bytes (NUL included);
// returns what vsnprintf returns (the untruncated length, or negative on error).
int cl_vsprintf(char* buf, size_t size, const char* fmt, va_list args);
int cl_sprintf(char* buf, size_t size, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// printf to standard output under the "C" locale.
int cl_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

#define scstrtod cl_strtod
#define scvsprintf cl_vsprintf
#define scsprintf cl_sprintf
#define scprintf cl_printf
