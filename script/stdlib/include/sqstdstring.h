// Standard string library: format, strip, split and the regular-expression engine.
#ifndef SQSTDSTRING_H
#define SQSTDSTRING_H

#include "squirrel.h"

#ifdef __cplusplus
extern "C" {
#endif

// Compiles a pattern into a handle that matching runs on and that keeps the captures of its latest
// run.
typedef unsigned int SQRexBool;
typedef struct SQRex SQRex;

typedef struct {
    // Points into the searched text, so that text must outlive it.
    const SQChar* begin;
    SQInteger len;
} SQRexMatch;

// Null on a bad pattern; otherwise the caller frees the result with sqstd_rex_free.
SQUIRREL_API SQRex* sqstd_rex_compile(const SQChar* pattern, const SQChar** error);
SQUIRREL_API void sqstd_rex_free(SQRex* exp);
SQUIRREL_API SQBool sqstd_rex_match(SQRex* exp, const SQChar* text);
SQUIRREL_API SQBool sqstd_rex_search(SQRex* exp, const SQChar* text, const SQChar** out_begin,
                                     const SQChar** out_end);
SQUIRREL_API SQBool sqstd_rex_searchrange(SQRex* exp, const SQChar* text_begin, const SQChar* text_end,
                                          const SQChar** out_begin, const SQChar** out_end);
SQUIRREL_API SQInteger sqstd_rex_getsubexpcount(SQRex* exp);
// Index 0 is the whole match; groups start at 1.
SQUIRREL_API SQBool sqstd_rex_getsubexp(SQRex* exp, SQInteger n, SQRexMatch* subexp);

// `output` points into the VM's scratch pad, which its next user overwrites.
SQUIRREL_API SQRESULT sqstd_format(HSQUIRRELVM v, SQInteger nformatstringidx, SQInteger* outlen,
                                   SQChar** output);

SQUIRREL_API SQRESULT sqstd_register_stringlib(HSQUIRRELVM v);

#ifdef __cplusplus
}
#endif

#endif
