// Our fontconfig entry points (published names, signatures and values) over the font store.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#ifdef __cplusplus
extern "C" {
#endif

// Declares a C-linkage subset of fontconfig's interface: callers build a pattern of named values,
// let the two substitute calls complete it, pass it to FcFontMatch and read the answer back with
// the typed getters. Patterns are reached through opaque pointers, so their lifetime runs through
// the create, duplicate, reference and destroy calls. The enums and FcValue must keep fontconfig's
// order and layout, because code written against its published header relies on their numbers and
// offsets.
typedef unsigned char FcChar8;
typedef unsigned int FcChar32;
typedef int FcBool;

#define FcFalse 0
#define FcTrue 1

// FcResultMatch is 0, so success has to be tested by comparing with it; used as a plain condition,
// a successful result reads as false.
typedef enum _FcResult {
    FcResultMatch,
    FcResultNoMatch,
    FcResultTypeMismatch,
    FcResultNoId,
    FcResultOutOfMemory
} FcResult;

typedef enum _FcMatchKind { FcMatchPattern, FcMatchFont, FcMatchScan } FcMatchKind;

// Starting at -1 puts FcTypeVoid at 0, FcTypeInteger at 1 and FcTypeRange at 9; a new entry in the
// middle would shift the later values.
typedef enum _FcType {
    FcTypeUnknown = -1,
    FcTypeVoid,
    FcTypeInteger,
    FcTypeDouble,
    FcTypeString,
    FcTypeBool,
    FcTypeMatrix,
    FcTypeCharSet,
    FcTypeFTFace,
    FcTypeLangSet,
    FcTypeRange
} FcType;

typedef struct _FcMatrix FcMatrix;
typedef struct _FcCharSet FcCharSet;
typedef struct _FcLangSet FcLangSet;
typedef struct _FcRange FcRange;

// The type field tells which union member is valid, for instance d for FcTypeDouble or f for
// FcTypeFTFace; reading another member reinterprets the same bytes.
typedef struct _FcValue {
    FcType type;
    union {
        const FcChar8* s;
        int i;
        FcBool b;
        double d;
        const FcMatrix* m;
        const FcCharSet* c;
        void* f;
        const FcLangSet* l;
        const FcRange* r;
    } u;
} FcValue;

typedef struct _FcPattern FcPattern;
typedef struct _FcConfig FcConfig;  // stands for a vexo::FontStore

FcBool FcInitBringUptoDate(void);
FcConfig* FcConfigGetCurrent(void);

FcPattern* FcPatternCreate(void);
FcPattern* FcPatternDuplicate(const FcPattern* p);
void FcPatternReference(FcPattern* p);
void FcPatternDestroy(FcPattern* p);
FcBool FcPatternDel(FcPattern* p, const char* object);

FcBool FcPatternAddString(FcPattern* p, const char* object, const FcChar8* s);
FcBool FcPatternAddInteger(FcPattern* p, const char* object, int i);
FcBool FcPatternAddBool(FcPattern* p, const char* object, FcBool b);
FcBool FcPatternAddDouble(FcPattern* p, const char* object, double d);
FcBool FcPatternAddFTFace(FcPattern* p, const char* object, const FT_Face f);

FcResult FcPatternGet(const FcPattern* p, const char* object, int id, FcValue* v);
FcResult FcPatternGetString(const FcPattern* p, const char* object, int n, FcChar8** s);
FcResult FcPatternGetInteger(const FcPattern* p, const char* object, int n, int* i);
FcResult FcPatternGetBool(const FcPattern* p, const char* object, int n, FcBool* b);
FcResult FcPatternGetDouble(const FcPattern* p, const char* object, int n, double* d);
FcResult FcPatternGetFTFace(const FcPattern* p, const char* object, int n, FT_Face* f);

FcBool FcConfigSubstitute(FcConfig* config, FcPattern* p, FcMatchKind kind);
void FcDefaultSubstitute(FcPattern* pattern);
FcPattern* FcFontMatch(FcConfig* config, FcPattern* p, FcResult* result);
FT_UInt FcFreeTypeCharIndex(FT_Face face, FcChar32 ucs4);
FcBool FcNameConstant(const FcChar8* string, int* result);

// Not fontconfig's: counters that let tests and diagnostics see the drawing library's use.
unsigned long vexoFcMatchCount(void);  // FcFontMatch calls so far
long vexoFcLivePatternCount(void);     // patterns made and not yet freed

#ifdef __cplusplus
}
#endif
