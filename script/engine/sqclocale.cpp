// The process-wide "C" locale object and the conversion wrappers that use it.
#include "sqclocale.h"

#include <cstdio>
#include <cstdlib>

locale_t g_cLocale = (locale_t)0;

namespace {

void FreeCLocale() {
    if (g_cLocale != (locale_t)0) {
        freelocale(g_cLocale);
        g_cLocale = (locale_t)0;
    }
}

locale_t CLocale() {
    if (g_cLocale == (locale_t)0) g_cLocale = newlocale(LC_CTYPE_MASK, "C", (locale_t)0);
    return g_cLocale;
}

// Created at load so that no script ever runs before it exists.
struct CLocaleInit {
    CLocaleInit() {
        if (g_cLocale == (locale_t)0) {
            CLocale();
            std::atexit(FreeCLocale);
        }
    }
};
CLocaleInit g_cLocaleInit;

// Makes the "C" locale current on this thread for the lifetime of the guard.
class UseCLocale {
public:
    UseCLocale() {
        locale_t c = CLocale();
        prev_ = c != (locale_t)0 ? uselocale(c) : (locale_t)0;
    }
    ~UseCLocale() {
        if (prev_ != (locale_t)0) uselocale(prev_);
    }
    UseCLocale(const UseCLocale&) = delete;
    UseCLocale& operator=(const UseCLocale&) = delete;

private:
    locale_t prev_;
};

}  // namespace

double cl_strtod(const char* text, char** end) {
    locale_t c = CLocale();
    if (c == (locale_t)0) return strtod(text, end);
    return strtod_l(text, end, c);
}

int cl_vsprintf(char* buf, size_t size, const char* fmt, va_list args) {
    UseCLocale guard;
    return vsnprintf(buf, size, fmt, args);
}

int cl_sprintf(char* buf, size_t size, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int r = cl_vsprintf(buf, size, fmt, args);
    va_end(args);
    return r;
}

int cl_printf(const char* fmt, ...) {
    UseCLocale guard;
    va_list args;
    va_start(args, fmt);
    int r = vprintf(fmt, args);
    va_end(args);
    return r;
}
