// Compiler entry points and the lexer's token numbers.
#pragma once

#include "squirrel.h"

struct SQVM;
struct SQObjectPtr;
class SQCompiler;

#define TK_IDENTIFIER 258
#define TK_STRING_LITERAL 259
#define TK_INTEGER 260
#define TK_FLOAT 261
#define TK_DELEGATE 262
#define TK_DELETE 263
#define TK_EQ 264
#define TK_NE 265
#define TK_LE 266
#define TK_GE 267
#define TK_SWITCH 268
#define TK_ARROW 269
#define TK_AND 270
#define TK_OR 271
#define TK_IF 272
#define TK_ELSE 273
#define TK_WHILE 274
#define TK_BREAK 275
#define TK_FOR 276
#define TK_DO 277
#define TK_NULL 278
#define TK_FOREACH 279
#define TK_IN 280
#define TK_NEWSLOT 281
#define TK_MODULO 282
#define TK_LOCAL 283
#define TK_CLONE 284
#define TK_FUNCTION 285
#define TK_RETURN 286
#define TK_TYPEOF 287
#define TK_UMINUS 288
#define TK_PLUSEQ 289
#define TK_MINUSEQ 290
#define TK_CONTINUE 291
#define TK_YIELD 292
#define TK_TRY 293
#define TK_CATCH 294
#define TK_THROW 295
#define TK_SHIFTL 296
#define TK_SHIFTR 297
#define TK_RESUME 298
#define TK_DOUBLE_COLON 299
#define TK_CASE 300
#define TK_DEFAULT 301
#define TK_THIS 302
#define TK_PLUSPLUS 303
#define TK_MINUSMINUS 304
#define TK_PARENT 305
#define TK_USHIFTR 306
#define TK_CLASS 307
#define TK_EXTENDS 308
#define TK_CONSTRUCTOR 310
#define TK_INSTANCEOF 311
#define TK_VARPARAMS 312
#define TK_VARGC 313
#define TK_VARGV 314
#define TK_TRUE 315
#define TK_FALSE 316
#define TK_MULEQ 317
#define TK_DIVEQ 318
#define TK_MODEQ 319
#define TK_ATTR_OPEN 320
#define TK_ATTR_CLOSE 321
#define TK_STATIC 322
#define TK_ENUM 323
#define TK_CONST 324
// Dialect: `embed` and the file contents it produces.
#define TK_EMBED 1000
#define TK_EMBED_DATA 1001

// Thrown inside the compiler once an error has been recorded; caught by Compile().
struct SQCompileAbort {};

// Reports a compile error; never returns to the caller.
typedef void (*CompilerErrorFunc)(void* ud, const SQChar* s);

// Compiles the text delivered by rg into a function prototype stored in out. On failure
// returns false, leaves the message in the VM's last error and, when raiseerror is set,
// passes it to the compiler error handler.
bool Compile(SQVM* vm, SQLEXREADFUNC rg, SQUserPointer up, const SQChar* sourcename, SQObjectPtr& out,
             bool raiseerror, bool lineinfo);

// Replaces the source name recorded in the prototypes begun from now on (line directive).
void SetSourceName(SQCompiler* compiler, const SQChar* name);
