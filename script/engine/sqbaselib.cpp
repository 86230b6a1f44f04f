// Base library: the global functions and the default delegates of every type.
#include <climits>

#include "sqpcheader.h"
#include "sqarray.h"
#include "sqclass.h"
#include "sqclocale.h"
#include "sqclosure.h"
#include "sqfuncproto.h"
#include "sqstring.h"
#include "sqtable.h"
#include "sqvm.h"

// Containers made by scripts are capped so that a single call cannot ask for gigabytes.
#define SQ_MAX_SCRIPT_ARRAY SQArray::MaxSize()

// Large allocations count against the execution budget when one is set (fuzzing).
static bool Charge(HSQUIRRELVM v, long long units) { return _ss(v)->_opsleft < 0 || v->ChargeBudget(units); }

// A dot anywhere in the text selects the float parser; otherwise base 10 integer parsing is used.
// Trailing text is ignored, so "12abc" gives 12, and "1e3" has no dot, so it gives 1. Text without
// a leading number returns false and leaves res unset.
static bool str2num(const SQChar* s, SQObjectPtr& res) {
    SQChar* end;
    if (strstr(s, _SC("."))) {
        double d = cl_strtod(s, &end);
        if (s == end) return false;
        res = SQFloat(d);
        return true;
    } else {
        long r = strtol(s, &end, 10);
        if (s == end) return false;
        // Where long is wider than int, out-of-range values are pinned instead of wrapped: with a
        // 64-bit long, "3000000000" becomes 2147483647. Where both are 32 bits, strtol already
        // saturates.
        if (r > INT_MAX) r = INT_MAX;
        if (r < INT_MIN) r = INT_MIN;
        res = SQInteger(r);
        return true;
    }
}

static SQInteger base_dummy(HSQUIRRELVM) { return 0; }

static SQInteger base_collectgarbage(HSQUIRRELVM v) {
    sq_pushinteger(v, sq_collectgarbage(v));
    return 1;
}

static SQInteger base_getroottable(HSQUIRRELVM v) {
    v->Push(v->_roottable);
    return 1;
}

static SQInteger base_getconsttable(HSQUIRRELVM v) {
    v->Push(_ss(v)->_consts);
    return 1;
}

static SQInteger base_setroottable(HSQUIRRELVM v) {
    SQObjectPtr& o = stack_get(v, 2);
    if (SQ_FAILED(sq_setroottable(v))) return SQ_ERROR;
    v->Push(o);
    return 1;
}

static SQInteger base_setconsttable(HSQUIRRELVM v) {
    SQObjectPtr& o = stack_get(v, 2);
    if (SQ_FAILED(sq_setconsttable(v))) return SQ_ERROR;
    v->Push(o);
    return 1;
}

static SQInteger base_seterrorhandler(HSQUIRRELVM v) {
    sq_seterrorhandler(v);
    return 0;
}

static SQInteger base_setdebughook(HSQUIRRELVM v) {
    sq_setdebughook(v);
    return 0;
}

static SQInteger base_enabledebuginfo(HSQUIRRELVM v) {
    SQObjectPtr& o = stack_get(v, 2);
    // The test is for null alone, so passing false or 0 still turns debug information on.
    sq_enabledebuginfo(v, (sq_type(o) != OT_NULL) ? 1 : 0);
    return 0;
}

// Builds a table with func, src, line and locals for one call level. If the level does not exist,
// nothing is pushed and the script receives null.
static SQInteger base_getstackinfos(HSQUIRRELVM v) {
    SQInteger level = 0;
    SQStackInfos si;
    SQInteger seq = 0;
    const SQChar* name = NULL;
    sq_getinteger(v, -1, &level);
    if (SQ_SUCCEEDED(sq_stackinfos(v, level, &si))) {
        const SQChar* fn = _SC("unknown");
        const SQChar* src = _SC("unknown");
        if (si.funcname) fn = si.funcname;
        if (si.source) src = si.source;
        sq_newtable(v);
        sq_pushstring(v, _SC("func"), -1);
        sq_pushstring(v, fn, -1);
        sq_createslot(v, -3);
        sq_pushstring(v, _SC("src"), -1);
        sq_pushstring(v, src, -1);
        sq_createslot(v, -3);
        sq_pushstring(v, _SC("line"), -1);
        sq_pushinteger(v, si.line);
        sq_createslot(v, -3);
        sq_pushstring(v, _SC("locals"), -1);
        sq_newtable(v);
        seq = 0;
        // sq_getlocal pushes the value and returns its name, or NULL once seq runs past the last
        // local. After the name and a second copy of the value are pushed, the locals table is at
        // -4. sq_createslot takes the name and the copy, and the pop removes the first value, so
        // the stack is level again for the next turn.
        while ((name = sq_getlocal(v, level, seq))) {
            sq_pushstring(v, name, -1);
            sq_push(v, -2);
            sq_createslot(v, -4);
            sq_pop(v, 1);
            seq++;
        }
        // Here the outer table, the "locals" key and the filled table are on top in that order, so
        // -3 attaches the locals to the result.
        sq_createslot(v, -3);
        return 1;
    }
    return 0;
}

static SQInteger base_assert(HSQUIRRELVM v) {
    if (SQIsFalse(stack_get(v, 2))) {
        return sq_throwerror(v, _SC("assertion failed"));
    }
    return 0;
}

// Reads the optional bounds shared by array_slice and string_slice. The start defaults to 0, also
// when null is passed, and a missing end becomes the size of the object: slice(1) on five elements
// gives 1 and 5. Negative bounds are handed back as they are, because the callers resolve them
// against their own length and do the range checks.
static SQInteger get_slice_params(HSQUIRRELVM v, SQInteger& sidx, SQInteger& eidx, SQObjectPtr& o) {
    SQInteger top = sq_gettop(v);
    sidx = 0;
    eidx = 0;
    o = stack_get(v, 1);
    if (top > 1) {
        SQObjectPtr& start = stack_get(v, 2);
        if (sq_type(start) != OT_NULL && sq_isnumeric(start)) {
            sidx = sq_numtointeger(start);
        }
    }
    if (top > 2) {
        SQObjectPtr& end = stack_get(v, 3);
        if (sq_isnumeric(end)) {
            eidx = sq_numtointeger(end);
        }
    } else {
        eidx = sq_getsize(v, 1);
    }
    return 1;
}

static SQInteger base_print(HSQUIRRELVM v) {
    const SQChar* str;
    // The converted string is pushed on top, which is why the next call reads index -1 and not the
    // argument itself.
    sq_tostring(v, 2);
    sq_getstring(v, -1, &str);
    // The text goes through "%s" and is not used as the format, so percent signs in script output
    // are printed literally.
    if (_ss(v)->_printfunc) _ss(v)->_printfunc(v, _SC("%s"), str);
    return 0;
}

static SQInteger base_compilestring(HSQUIRRELVM v) {
    SQInteger nargs = sq_gettop(v);
    const SQChar *src = NULL, *name = _SC("unnamedbuffer");
    SQInteger size;
    sq_getstring(v, 2, &src);
    size = sq_getsize(v, 2);
    if (nargs > 2) {
        sq_getstring(v, 3, &name);
    }
    // On success the compiled function is left on top of the stack and becomes the return value;
    // it has not been run yet.
    if (SQ_SUCCEEDED(sq_compilebuffer(v, src, size, name, SQFalse)))
        return 1;
    else
        return SQ_ERROR;
}

static SQInteger base_newthread(HSQUIRRELVM v) {
    SQObjectPtr& func = stack_get(v, 2);
    SQInteger stksize = 12;
    // A script function gets room for twice its own stack size plus 2, so a size of 20 gives 42.
    // Native functions keep 12. The call below raises either figure to at least
    // SQ_MIN_STACK_OVERHEAD + 2.
    if (sq_type(func) == OT_CLOSURE) stksize = (_funcproto(_closure(func)->_function)->_stacksize << 1) + 2;
    HSQUIRRELVM newv =
        sq_newthread(v, (stksize < SQ_MIN_STACK_OVERHEAD + 2) ? SQ_MIN_STACK_OVERHEAD + 2 : stksize);
    if (!newv) return sq_throwerror(v, _SC("cannot create thread"));
    // The new thread object is now on top of v, so the function is at -2. Copying it makes it the
    // bottom value of the new thread's stack, where thread_call expects to find it; the resets to
    // a top of 1 in the thread functions preserve it.
    sq_move(newv, v, -2);
    return 1;
}

// The result is a special code that tells the VM to suspend, so it must be returned unchanged and
// directly from the native function.
static SQInteger base_suspend(HSQUIRRELVM v) { return sq_suspendvm(v); }

static SQInteger base_array(HSQUIRRELVM v) {
    SQArray* a;
    SQObject& size = stack_get(v, 2);
    SQInteger n = sq_numtointeger(size);
    // Both limits are tested before anything is allocated. This also means the Resize below cannot
    // refuse n, so its result needs no check.
    if (n < 0) return sq_throwerror(v, _SC("negative size"));
    if (n > SQ_MAX_SCRIPT_ARRAY) return sq_throwerror(v, _SC("not enough memory"));
    // One budget unit stands for 1024 elements: 4096 elements cost 4 units, and fewer than 1024
    // cost 0.
    if (!Charge(v, n >> 10)) return SQ_ERROR;
    if (sq_gettop(v) > 2) {
        // With a fill value the array starts empty, so that Resize writes the fill into each new
        // slot. Creating it at size n first would leave nulls that Resize does not overwrite.
        a = SQArray::Create(_ss(v), 0);
        a->Resize(n, stack_get(v, 3));
    } else {
        a = SQArray::Create(_ss(v), n);
    }
    v->Push(SQObjectPtr(a));
    return 1;
}

static SQInteger base_type(HSQUIRRELVM v) {
    SQObjectPtr& o = stack_get(v, 2);
    v->Push(SQObjectPtr(SQString::Create(_ss(v), GetTypeName(o), -1)));
    return 1;
}

// The number is the expected parameter count including the this object: a positive count is exact,
// a negative one is a minimum, and 0 disables the check. "array" with -2 therefore needs at least
// a size, and its mask ".n" accepts any this followed by a number. Functions that read an argument
// as a particular type depend on these masks. The zero entry ends the loop in sq_base_register.
static SQRegFunction base_funcs[] = {{_SC("seterrorhandler"), base_seterrorhandler, 2, NULL},
                                     {_SC("setdebughook"), base_setdebughook, 2, NULL},
                                     {_SC("enabledebuginfo"), base_enabledebuginfo, 2, NULL},
                                     {_SC("getstackinfos"), base_getstackinfos, 2, _SC(".n")},
                                     {_SC("getroottable"), base_getroottable, 1, NULL},
                                     {_SC("setroottable"), base_setroottable, 2, NULL},
                                     {_SC("getconsttable"), base_getconsttable, 1, NULL},
                                     {_SC("setconsttable"), base_setconsttable, 2, NULL},
                                     {_SC("assert"), base_assert, 2, NULL},
                                     {_SC("print"), base_print, 2, NULL},
                                     {_SC("compilestring"), base_compilestring, -2, _SC(".ss")},
                                     {_SC("newthread"), base_newthread, 2, _SC(".c")},
                                     {_SC("suspend"), base_suspend, -1, NULL},
                                     {_SC("array"), base_array, -2, _SC(".n")},
                                     {_SC("type"), base_type, 2, NULL},
                                     {_SC("dummy"), base_dummy, 0, NULL},
                                     {_SC("collectgarbage"), base_collectgarbage, 1, _SC("t")},
                                     {0, 0, 0, 0}};

// Fills the root table from base_funcs and adds a few build constants. The root table stays under
// the working values throughout, which is why slots are created at -3 (table, key, value), and the
// last pop restores the caller's stack.
void sq_base_register(HSQUIRRELVM v) {
    SQInteger i = 0;
    sq_pushroottable(v);
    while (base_funcs[i].name != 0) {
        sq_pushstring(v, base_funcs[i].name, -1);
        sq_newclosure(v, base_funcs[i].f, 0);
        // The name and the parameter check must be set while the closure is still on top;
        // sq_createslot removes it from the stack.
        sq_setnativeclosurename(v, -1, base_funcs[i].name);
        sq_setparamscheck(v, base_funcs[i].nparamscheck, base_funcs[i].typemask);
        sq_createslot(v, -3);
        i++;
    }
    sq_pushstring(v, _SC("_version_"), -1);
    sq_pushstring(v, SQUIRREL_VERSION, -1);
    sq_createslot(v, -3);
    // The three sizes are in bytes and let a script find out how wide characters, integers and
    // floats are in this build.
    sq_pushstring(v, _SC("_charsize_"), -1);
    sq_pushinteger(v, sizeof(SQChar));
    sq_createslot(v, -3);
    sq_pushstring(v, _SC("_intsize_"), -1);
    sq_pushinteger(v, sizeof(SQInteger));
    sq_createslot(v, -3);
    sq_pushstring(v, _SC("_floatsize_"), -1);
    sq_pushinteger(v, sizeof(SQFloat));
    sq_createslot(v, -3);
    sq_pop(v, 1);
}

// ---- shared delegate functions -------------------------------------------------

static SQInteger default_delegate_len(HSQUIRRELVM v) {
    v->Push(SQObjectPtr(SQInteger(sq_getsize(v, 1))));
    return 1;
}

static SQInteger default_delegate_tofloat(HSQUIRRELVM v) {
    SQObjectPtr& o = stack_get(v, 1);
    switch (sq_type(o)) {
        case OT_STRING: {
            SQObjectPtr res;
            // The break leaves the whole switch, so the throw after this block is reached just
            // when str2num fails.
            if (str2num(_stringval(o), res)) {
                v->Push(SQObjectPtr(sq_numtofloat(res)));
                break;
            }
        }
            return sq_throwerror(v, _SC("cannot convert the string"));
        case OT_INTEGER:
        case OT_FLOAT: v->Push(SQObjectPtr(sq_numtofloat(o))); break;
        // Booleans have their own case and become exactly 1.0 or 0.0. Types not listed here give
        // null rather than an error.
        case OT_BOOL: v->Push(SQObjectPtr((SQFloat)(_integer(o) ? 1 : 0))); break;
        default: v->Push(_null_); break;
    }
    return 1;
}

// Follows the same pattern as default_delegate_tofloat. A string with a dot is first parsed as a
// float and then truncated, so "3.9" gives 3.
static SQInteger default_delegate_tointeger(HSQUIRRELVM v) {
    SQObjectPtr& o = stack_get(v, 1);
    switch (sq_type(o)) {
        case OT_STRING: {
            SQObjectPtr res;
            if (str2num(_stringval(o), res)) {
                v->Push(SQObjectPtr(sq_numtointeger(res)));
                break;
            }
        }
            return sq_throwerror(v, _SC("cannot convert the string"));
        case OT_INTEGER:
        case OT_FLOAT: v->Push(SQObjectPtr(sq_numtointeger(o))); break;
        case OT_BOOL: v->Push(SQObjectPtr(_integer(o) ? (SQInteger)1 : (SQInteger)0)); break;
        default: v->Push(_null_); break;
    }
    return 1;
}

static SQInteger default_delegate_tostring(HSQUIRRELVM v) {
    sq_tostring(v, 1);
    return 1;
}

static SQInteger obj_delegate_weakref(HSQUIRRELVM v) {
    // For reference-counted objects this pushes a weak reference. Plain values such as integers
    // have nothing to refer to and are pushed as they are.
    sq_weakref(v, 1);
    return 1;
}

// The entries that use this allow no extra arguments, so the object itself is on top at -1.
static SQInteger obj_clear(HSQUIRRELVM v) { return sq_clear(v, -1); }

static SQInteger number_delegate_tochar(HSQUIRRELVM v) {
    SQObject& o = stack_get(v, 1);
    SQChar c = (SQChar)sq_numtointeger(o);
    // The explicit length of 1 matters: c has no terminator after it, and a value of 0 must still
    // give a string of one character. The cast above keeps what fits in SQChar, so 65 gives "A".
    v->Push(SQObjectPtr(SQString::Create(_ss(v), (const SQChar*)&c, 1)));
    return 1;
}

// ---- table -----------------------------------------------------------------

static SQInteger table_rawdelete(HSQUIRRELVM v) {
    // SQTrue asks for the removed value to be pushed, and that value becomes the result of the
    // call.
    if (SQ_FAILED(sq_rawdeleteslot(v, 1, SQTrue))) return SQ_ERROR;
    return 1;
}

// Shared by tables, classes and instances. The fetched value is not inspected, so a slot that
// holds null still counts as present. On success the boolean lies above that value and is the one
// returned.
static SQInteger container_rawexists(HSQUIRRELVM v) {
    if (SQ_SUCCEEDED(sq_rawget(v, -2))) {
        sq_pushbool(v, SQTrue);
        return 1;
    }
    sq_pushbool(v, SQFalse);
    return 1;
}

static SQInteger table_rawset(HSQUIRRELVM v) { return sq_rawset(v, -3); }

// A raw read skips delegates and metamethods. A missing key is reported as an error here, whereas
// container_rawexists turns the same failure into false.
static SQInteger table_rawget(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_rawget(v, -2)) ? 1 : SQ_ERROR; }

SQRegFunction SQSharedState::_table_default_delegate_funcz[] = {
    {_SC("len"), default_delegate_len, 1, _SC("t")},
    {_SC("rawget"), table_rawget, 2, _SC("t")},
    {_SC("rawset"), table_rawset, 3, _SC("t")},
    {_SC("rawdelete"), table_rawdelete, 2, _SC("t")},
    {_SC("rawin"), container_rawexists, 2, _SC("t")},
    {_SC("weakref"), obj_delegate_weakref, 1, NULL},
    {_SC("tostring"), default_delegate_tostring, 1, _SC(".")},
    {_SC("clear"), obj_clear, 1, _SC(".")},
    {0, 0, 0, 0}};

// ---- array -----------------------------------------------------------------

static SQInteger array_append(HSQUIRRELVM v) { return sq_arrayappend(v, -2); }

static SQInteger array_extend(HSQUIRRELVM v) {
    // The two local references keep both arrays alive for the whole operation. The "aa" mask in
    // the delegate table ensures that both are arrays before _array is applied.
    SQObjectPtr a = stack_get(v, 1), b = stack_get(v, 2);
    if (!Charge(v, _array(b)->Size() >> 10)) return SQ_ERROR;
    if (!_array(a)->Extend(_array(b))) return sq_throwerror(v, _SC("not enough memory"));
    return 0;
}

static SQInteger array_reverse(HSQUIRRELVM v) { return sq_arrayreverse(v, -1); }

// SQTrue makes sq_arraypop push the removed element, which is then returned. An empty array leads
// to the error branch.
static SQInteger array_pop(HSQUIRRELVM v) { return SQ_SUCCEEDED(sq_arraypop(v, 1, SQTrue)) ? 1 : SQ_ERROR; }

static SQInteger array_top(HSQUIRRELVM v) {
    SQObject& o = stack_get(v, 1);
    // Top does not check for an empty array, so this test has to come first.
    if (_array(o)->Size() > 0) {
        v->Push(_array(o)->Top());
        return 1;
    } else
        return sq_throwerror(v, _SC("top() on a empty array"));
}

static SQInteger array_insert(HSQUIRRELVM v) {
    SQObject& o = stack_get(v, 1);
    SQObject& idx = stack_get(v, 2);
    SQObject& val = stack_get(v, 3);
    // Insert returns false both for a full array and for a bad index. Testing for a full array
    // first lets the failure below be reported as an index error. An index equal to the size is
    // valid and appends.
    if (_array(o)->Size() >= SQArray::MaxSize()) return sq_throwerror(v, _SC("not enough memory"));
    if (!_array(o)->Insert(sq_numtointeger(idx), val)) return sq_throwerror(v, _SC("index out of range"));
    return 0;
}

static SQInteger array_remove(HSQUIRRELVM v) {
    SQObject& o = stack_get(v, 1);
    SQObject& idx = stack_get(v, 2);
    if (!sq_isnumeric(idx)) return sq_throwerror(v, _SC("wrong type"));
    SQObjectPtr val;
    // Get does the range check and takes a reference to the element before Remove drops the
    // array's own, so the value survives to be returned. A stored weak reference is returned as
    // the object it refers to.
    if (_array(o)->Get(sq_numtointeger(idx), val)) {
        _array(o)->Remove(sq_numtointeger(idx));
        v->Push(val);
        return 1;
    }
    return sq_throwerror(v, _SC("idx out of range"));
}

static SQInteger array_resize(HSQUIRRELVM v) {
    SQObject& o = stack_get(v, 1);
    SQObject& nsize = stack_get(v, 2);
    SQObjectPtr fill;
    if (sq_isnumeric(nsize)) {
        SQInteger n = sq_numtointeger(nsize);
        // The limits and the budget are settled before the array is touched, so a refused resize
        // leaves it unchanged, and Resize itself cannot fail for this n.
        if (n < 0) return sq_throwerror(v, _SC("negative size"));
        if (n > SQ_MAX_SCRIPT_ARRAY) return sq_throwerror(v, _SC("not enough memory"));
        if (!Charge(v, n >> 10)) return SQ_ERROR;
        // Without a third stack value fill stays null, so added slots become null. When the array
        // shrinks the fill has no effect.
        if (sq_gettop(v) > 2) fill = stack_get(v, 3);
        _array(o)->Resize(n, fill);
        return 0;
    }
    return sq_throwerror(v, _SC("size must be a number"));
}

// Puts the order of a and b in ret: negative, zero or positive. The return value is separate and
// says whether the comparison worked; false means an error is pending on v and the sort must stop.
// A negative func selects the VM's built-in ordering, any other value is the stack position of a
// compare function.
static bool _sort_compare(HSQUIRRELVM v, const SQObjectPtr& a, const SQObjectPtr& b, SQInteger func,
                          SQInteger& ret) {
    if (func < 0) {
        if (!v->ObjCmp(a, b, ret)) return false;
    } else {
        SQInteger top = sq_gettop(v);
        // The call gets three parameters: the root table as this, then a and b. sq_call leaves the
        // function and its result on the stack, so the saved top is restored after reading the
        // result; otherwise the stack would grow with each comparison.
        sq_push(v, func);
        sq_pushroottable(v);
        v->Push(a);
        v->Push(b);
        if (SQ_FAILED(sq_call(v, 3, SQTrue, SQFalse))) {
            // A string error from the compare function is kept as it is. Any other error value is
            // replaced by the general message.
            if (!sq_isstring(v->_lasterror)) v->Raise_Error(_SC("compare func failed"));
            return false;
        }
        sq_getinteger(v, -1, &ret);
        sq_settop(v, top);
        return true;
    }
    return true;
}

// Quicksort with the first element as pivot (stock order of comparisons); recursion only
// into the smaller part, so the depth stays logarithmic.
static bool _qsort(HSQUIRRELVM v, SQObjectPtr& arr, SQInteger l, SQInteger r, SQInteger func) {
    SQInteger i, j;
    SQArray* a = _array(arr);
    SQObjectPtr pivot, t;
    // Invariant: what remains to be sorted at this level lies in l..r. The smaller side is handled
    // by recursion and the larger by another turn of this loop. Ranges of one or no elements need
    // no work.
    while (l < r) {
        // A script compare function can resize the array while it is being sorted. The upper bound
        // is therefore tested here and again after each comparison, before _values is indexed with
        // positions worked out earlier.
        if (r >= a->Size()) {
            v->Raise_Error(_SC("array modified during sort"));
            return false;
        }
        pivot = a->_values[l];
        // Both scans move before they read, so i starts on the pivot and j starts one past the
        // end. The first elements read are l + 1 and r.
        i = l;
        j = r + 1;
        for (;;) {
            SQInteger ret = 1;
            do {
                ++i;
                if (i > r) break;
                // The element is copied out because the compare function may change the array and
                // move its storage, which would invalidate a reference into _values.
                SQObjectPtr e = a->_values[i];
                if (!_sort_compare(v, e, pivot, func, ret)) return false;
                if (r >= a->Size()) {
                    v->Raise_Error(_SC("array modified during sort"));
                    return false;
                }
            } while (ret <= 0);
            do {
                --j;
                // The scan normally stops at the pivot in slot l at the latest, since comparing it
                // with itself gives 0. A compare function that keeps returning a positive number
                // would run past it, and this test stops that below index 0.
                if (j < 0) {
                    v->Raise_Error(_SC("Invalid qsort, probably compare function defect"));
                    return false;
                }
                SQObjectPtr e = a->_values[j];
                if (!_sort_compare(v, e, pivot, func, ret)) return false;
                if (r >= a->Size()) {
                    v->Raise_Error(_SC("array modified during sort"));
                    return false;
                }
            } while (ret > 0);
            // Crossed scans end the partition. For 3, 1, 4, 2 the pivot is 3: i stops at 4 and j
            // at 2, and the swap gives 3, 1, 2, 4. The next scans stop at i = 3 and j = 2, so the
            // loop ends.
            if (i >= j) break;
            t = a->_values[i];
            a->_values[i] = a->_values[j];
            a->_values[j] = t;
        }
        // Slot j holds the last element not greater than the pivot, so swapping it with slot l
        // puts the pivot in its final place. In the example this gives 2, 1, 3, 4, with the pivot
        // at index 2 and excluded from both remaining ranges.
        t = a->_values[l];
        a->_values[l] = a->_values[j];
        a->_values[j] = t;
        // The side passed to the recursive call has at most half of the range. With l = 0, j = 2
        // and r = 3 the left side is larger, so the right side is recursed into and r becomes 1
        // for the next turn.
        if (j - l < r - j) {
            if (!_qsort(v, arr, l, j - 1, func)) return false;
            l = j + 1;
        } else {
            if (!_qsort(v, arr, j + 1, r, func)) return false;
            r = j - 1;
        }
    }
    return true;
}

static SQInteger array_sort(HSQUIRRELVM v) {
    SQInteger func = -1;
    // This reference keeps the array alive while compare functions run, which matters because
    // _qsort works with a plain pointer to it.
    SQObjectPtr o = stack_get(v, 1);
    if (_array(o)->Size() > 1) {
        if (sq_gettop(v) > 1) {
            SQObject& funcobj = stack_get(v, 2);
            // 2 is an absolute stack position, so it still names the function after _sort_compare
            // has pushed more values. Without a function func stays -1 and the built-in ordering
            // applies.
            if (sq_type(funcobj) == OT_CLOSURE || sq_type(funcobj) == OT_NATIVECLOSURE) func = 2;
        }
        if (!_qsort(v, o, 0, _array(o)->Size() - 1, func)) return SQ_ERROR;
    }
    return 0;
}

static SQInteger array_slice(HSQUIRRELVM v) {
    SQInteger sidx, eidx;
    SQObjectPtr o;
    if (get_slice_params(v, sidx, eidx, o) == -1) return -1;
    SQInteger alen = _array(o)->Size();
    // Negative bounds count from the end. With five elements, slice(-3, -1) becomes 2 and 4 and
    // returns the elements at 2 and 3. Equal bounds pass the checks and give an empty array.
    if (sidx < 0) sidx = alen + sidx;
    if (eidx < 0) eidx = alen + eidx;
    if (eidx < sidx) return sq_throwerror(v, _SC("wrong indexes"));
    if (eidx > alen) return sq_throwerror(v, _SC("slice out of range"));
    // The subtraction is done in 64 bits so that a start far below zero cannot overflow a narrower
    // SQInteger before the result is compared with the limit.
    if ((long long)eidx - (long long)sidx > SQ_MAX_SCRIPT_ARRAY)
        return sq_throwerror(v, _SC("slice out of range"));
    if (!Charge(v, ((long long)eidx - sidx) >> 10)) return SQ_ERROR;
    SQArray* arr = SQArray::Create(_ss(v), eidx - sidx);
    // This owns the new array until it is on the stack. The elements are then copied one by one,
    // so the slice and the source have separate slots but share any objects in them.
    SQObjectPtr hold(arr);
    SQObjectPtr t;
    SQInteger count = 0;
    for (SQInteger i = sidx; i < eidx; i++) {
        _array(o)->Get(i, t);
        arr->Set(count++, t);
    }
    v->Push(hold);
    return 1;
}

// append and push are two names for the same function. The negative counts mark the entries with
// optional arguments; those functions look at sq_gettop to see what was passed.
SQRegFunction SQSharedState::_array_default_delegate_funcz[] = {
    {_SC("len"), default_delegate_len, 1, _SC("a")},
    {_SC("append"), array_append, 2, _SC("a")},
    {_SC("extend"), array_extend, 2, _SC("aa")},
    {_SC("push"), array_append, 2, _SC("a")},
    {_SC("pop"), array_pop, 1, _SC("a")},
    {_SC("top"), array_top, 1, _SC("a")},
    {_SC("insert"), array_insert, 3, _SC("an")},
    {_SC("remove"), array_remove, 2, _SC("an")},
    {_SC("resize"), array_resize, -2, _SC("an")},
    {_SC("reverse"), array_reverse, 1, _SC("a")},
    {_SC("sort"), array_sort, -1, _SC("ac")},
    {_SC("slice"), array_slice, -1, _SC("ann")},
    {_SC("weakref"), obj_delegate_weakref, 1, NULL},
    {_SC("tostring"), default_delegate_tostring, 1, _SC(".")},
    {_SC("clear"), obj_clear, 1, _SC(".")},
    {0, 0, 0, 0}};

// ---- string ----------------------------------------------------------------

static SQInteger string_slice(HSQUIRRELVM v) {
    SQInteger sidx, eidx;
    SQObjectPtr o;
    if (SQ_FAILED(get_slice_params(v, sidx, eidx, o))) return -1;
    SQInteger slen = _string(o)->_len;
    // Bounds work as in array_slice: for "hello", slice(1, -1) becomes 1 and 4 and gives "ell".
    if (sidx < 0) sidx = slen + sidx;
    if (eidx < 0) eidx = slen + eidx;
    if (eidx < sidx) return sq_throwerror(v, _SC("wrong indexes"));
    if (eidx > slen) return sq_throwerror(v, _SC("slice out of range"));
    // A start still before the string after counting from the end is refused, not read.
    if (sidx < 0) return sq_throwerror(v, _SC("slice out of range"));
    // Characters are charged more cheaply than array elements, at one unit per 4096.
    if (!Charge(v, (eidx - sidx) >> 12)) return SQ_ERROR;
    // The length is passed explicitly because the source text carries on past eidx and has no
    // terminator there.
    v->Push(SQObjectPtr(SQString::Create(_ss(v), &_stringval(o)[sidx], eidx - sidx)));
    return 1;
}

static SQInteger string_find(HSQUIRRELVM v) {
    SQInteger top, start_idx = 0;
    const SQChar *str, *substr, *ret;
    if (((top = sq_gettop(v)) > 1) && SQ_SUCCEEDED(sq_getstring(v, 1, &str)) &&
        SQ_SUCCEEDED(sq_getstring(v, 2, &substr))) {
        if (top > 2) sq_getinteger(v, 3, &start_idx);
        // This guard keeps &str[start_idx] inside the string. A start that is negative or not
        // below the length gives null, the same result as text that was not found; an empty string
        // therefore yields null for any search.
        if ((sq_getsize(v, 1) > start_idx) && (start_idx >= 0)) {
            ret = strstr(&str[start_idx], substr);
            if (ret) {
                // The position counts from the beginning of the string, not from start_idx:
                // finding "an" in "banana" from 2 returns 3. As strstr is used, the search ends at
                // the first zero character.
                sq_pushinteger(v, (SQInteger)(ret - str));
                return 1;
            }
        }
        return 0;
    }
    return sq_throwerror(v, _SC("invalid param"));
}

// These convert the ASCII letters A to Z and a to z whatever the locale is, and pass other
// characters through. The c_ prefix is needed because SQ_STRING_TOFUNCZ builds the names by
// pasting.
static SQChar c_tolower(SQChar c) { return (c >= 'A' && c <= 'Z') ? (SQChar)(c - 'A' + 'a') : c; }
static SQChar c_toupper(SQChar c) { return (c >= 'a' && c <= 'z') ? (SQChar)(c - 'a' + 'A') : c; }

// Generates string_tolower and string_toupper, with c_ plus the argument as the converter. The
// text is built in the VM's shared scratch buffer, so SQString::Create must take it before that
// buffer is used again. Passing len carries embedded zero characters into the result and makes a
// terminator in the buffer unnecessary.
#define SQ_STRING_TOFUNCZ(func)                                           \
    static SQInteger string_##func(HSQUIRRELVM v) {                       \
        SQObjectPtr str = stack_get(v, 1);                                \
        SQInteger len = _string(str)->_len;                               \
        if (!Charge(v, len >> 12)) return SQ_ERROR;                       \
        const SQChar* sThis = _stringval(str);                            \
        SQChar* sNew = (_ss(v)->GetScratchPad(sq_rsl(len + 1)));          \
        for (SQInteger i = 0; i < len; i++) sNew[i] = c_##func(sThis[i]); \
        v->Push(SQObjectPtr(SQString::Create(_ss(v), sNew, len)));        \
        return 1;                                                         \
    }

SQ_STRING_TOFUNCZ(tolower)
SQ_STRING_TOFUNCZ(toupper)

SQRegFunction SQSharedState::_string_default_delegate_funcz[] = {
    {_SC("len"), default_delegate_len, 1, _SC("s")},
    {_SC("tointeger"), default_delegate_tointeger, 1, _SC("s")},
    {_SC("tofloat"), default_delegate_tofloat, 1, _SC("s")},
    {_SC("tostring"), default_delegate_tostring, 1, _SC(".")},
    {_SC("slice"), string_slice, -1, _SC(" s n  n")},
    {_SC("find"), string_find, -2, _SC("s s n ")},
    {_SC("tolower"), string_tolower, 1, _SC("s")},
    {_SC("toupper"), string_toupper, 1, _SC("s")},
    {_SC("weakref"), obj_delegate_weakref, 1, NULL},
    {0, 0, 0, 0}};

// ---- number ----------------------------------------------------------------

SQRegFunction SQSharedState::_number_default_delegate_funcz[] = {
    {_SC("tointeger"), default_delegate_tointeger, 1, _SC("n|b")},
    {_SC("tofloat"), default_delegate_tofloat, 1, _SC("n|b")},
    {_SC("tostring"), default_delegate_tostring, 1, _SC(".")},
    {_SC("tochar"), number_delegate_tochar, 1, _SC("n|b")},
    {_SC("weakref"), obj_delegate_weakref, 1, NULL},
    {0, 0, 0, 0}};

// ---- closure ---------------------------------------------------------------

static SQInteger closure_pcall(HSQUIRRELVM v) {
    // Slot 1 is the function and the rest are its parameters, starting with the this object, hence
    // the top minus one: pcall(env, 1, 2) has a top of 4 and passes 3. The last flag keeps the
    // error handler from being invoked, but the failure is still returned to the script as an
    // error.
    return SQ_SUCCEEDED(sq_call(v, sq_gettop(v) - 1, SQTrue, SQFalse)) ? 1 : SQ_ERROR;
}

static SQInteger closure_call(HSQUIRRELVM v) {
    return SQ_SUCCEEDED(sq_call(v, sq_gettop(v) - 1, SQTrue, SQTrue)) ? 1 : SQ_ERROR;
}

// Calls a function with its parameters taken from an array, whose first element serves as the this
// object. closure_acall and closure_pacall differ just in whether the error handler is invoked.
static SQInteger _closure_acall(HSQUIRRELVM v, SQBool raiseerror) {
    SQObjectPtr params = stack_get(v, 2);
    SQArray* aparams = _array(params);
    SQInteger nparams = aparams->Size();
    // The array length is decided by the script, so room for the function and its parameters is
    // secured before pushing. params was copied out of the stack beforehand and stays valid if the
    // stack is moved.
    if (!v->EnsureStack(v->_top + nparams + 1)) return SQ_ERROR;
    v->Push(stack_get(v, 1));
    for (SQInteger i = 0; i < nparams; i++) v->Push(aparams->_values[i]);
    return SQ_SUCCEEDED(sq_call(v, nparams, SQTrue, raiseerror)) ? 1 : SQ_ERROR;
}

static SQInteger closure_acall(HSQUIRRELVM v) { return _closure_acall(v, SQTrue); }

static SQInteger closure_pacall(HSQUIRRELVM v) { return _closure_acall(v, SQFalse); }

static SQInteger closure_bindenv(HSQUIRRELVM v) {
    // The environment is on top and the function at 1. sq_bindenv pushes a new closure bound to
    // that environment, and the original keeps its own binding.
    if (SQ_FAILED(sq_bindenv(v, 1))) return SQ_ERROR;
    return 1;
}

static SQInteger closure_getinfos(HSQUIRRELVM v) {
    SQObject o = stack_get(v, 1);
    SQTable* res = SQTable::Create(_ss(v), 4);
    // Holds the table while more strings and arrays are created; nothing else owns it until it is
    // pushed at the end.
    SQObjectPtr hold(res);
    SQSharedState* ss = _ss(v);
    if (sq_type(o) == OT_CLOSURE) {
        SQFunctionProto* f = _funcproto(_closure(o)->_function);
        // A variable argument list takes one extra entry. With two named parameters and varargs
        // the array has three slots, and "..." goes in index 2.
        SQInteger nparams = f->_nparameters + (f->_varparams ? 1 : 0);
        SQObjectPtr params = SQArray::Create(ss, nparams);
        for (SQInteger n = 0; n < f->_nparameters; n++) {
            _array(params)->Set((SQInteger)n, f->_parameters[n]);
        }
        if (f->_varparams) {
            _array(params)->Set(nparams - 1, SQString::Create(ss, _SC("..."), -1));
        }
        res->NewSlot(SQString::Create(ss, _SC("native"), -1), false);
        res->NewSlot(SQString::Create(ss, _SC("name"), -1), f->_name);
        res->NewSlot(SQString::Create(ss, _SC("src"), -1), f->_sourcename);
        res->NewSlot(SQString::Create(ss, _SC("parameters"), -1), params);
        res->NewSlot(SQString::Create(ss, _SC("varargs"), -1), f->_varparams);
    } else {
        SQNativeClosure* nc = _nativeclosure(o);
        res->NewSlot(SQString::Create(ss, _SC("native"), -1), true);
        res->NewSlot(SQString::Create(ss, _SC("name"), -1), nc->_name);
        res->NewSlot(SQString::Create(ss, _SC("paramscheck"), -1), nc->_nparamscheck);
        // Stays null when the native function has no type masks, so a script can tell that apart
        // from a list of masks. Otherwise the list holds one raw mask number per parameter.
        SQObjectPtr typecheck;
        if (nc->_typecheck.size() > 0) {
            typecheck = SQArray::Create(ss, (SQInteger)nc->_typecheck.size());
            for (SQUnsignedInteger n = 0; n < nc->_typecheck.size(); n++) {
                _array(typecheck)->Set((SQInteger)n, nc->_typecheck[n]);
            }
        }
        res->NewSlot(SQString::Create(ss, _SC("typecheck"), -1), typecheck);
    }
    v->Push(hold);
    return 1;
}

SQRegFunction SQSharedState::_closure_default_delegate_funcz[] = {
    {_SC("call"), closure_call, -1, _SC("c")},
    {_SC("pcall"), closure_pcall, -1, _SC("c")},
    {_SC("acall"), closure_acall, 2, _SC("ca")},
    {_SC("pacall"), closure_pacall, 2, _SC("ca")},
    {_SC("weakref"), obj_delegate_weakref, 1, NULL},
    {_SC("tostring"), default_delegate_tostring, 1, _SC(".")},
    {_SC("bindenv"), closure_bindenv, 2, _SC("c x|y|t")},
    {_SC("getinfos"), closure_getinfos, 1, _SC("c")},
    {0, 0, 0, 0}};

// ---- generator ---------------------------------------------------------------

static SQInteger generator_getstatus(HSQUIRRELVM v) {
    SQObject& o = stack_get(v, 1);
    switch (_generator(o)->_state) {
        case SQGenerator::eSuspended: v->Push(SQObjectPtr(SQString::Create(_ss(v), _SC("suspended")))); break;
        case SQGenerator::eRunning: v->Push(SQObjectPtr(SQString::Create(_ss(v), _SC("running")))); break;
        case SQGenerator::eDead: v->Push(SQObjectPtr(SQString::Create(_ss(v), _SC("dead")))); break;
    }
    return 1;
}

SQRegFunction SQSharedState::_generator_default_delegate_funcz[] = {
    {_SC("getstatus"), generator_getstatus, 1, _SC("g")},
    {_SC("weakref"), obj_delegate_weakref, 1, NULL},
    {_SC("tostring"), default_delegate_tostring, 1, _SC(".")},
    {0, 0, 0, 0}};

// ---- thread ----------------------------------------------------------------

static SQInteger thread_call(HSQUIRRELVM v) {
    SQObjectPtr o = stack_get(v, 1);
    if (sq_type(o) == OT_THREAD) {
        SQVM* th = _thread(o);
        // A suspended thread is in the middle of a function and has to be continued through
        // thread_wakeup. A new call would put another frame over the unfinished one.
        if (sq_getvmstate(th) == SQ_VMSTATE_SUSPENDED) return sq_throwerror(v, _SC("wrong parameter"));
        // The count includes the thread object in slot 1. Its place is taken by the root table as
        // this, so the number is right without adjustment: call(1, 2) has a top of 3 and passes
        // the root table, 1 and 2.
        SQInteger nparams = sq_gettop(v);
        if (!th->EnsureStack(th->_top + nparams + 1)) {
            // Errors are recorded per VM, so the message has to be copied to the calling one;
            // otherwise the script would see an unrelated error or none.
            v->_lasterror = th->_lasterror;
            return SQ_ERROR;
        }
        th->Push(th->_roottable);
        for (SQInteger i = 2; i < (nparams + 1); i++) sq_move(th, v, i);
        if (SQ_SUCCEEDED(sq_call(th, nparams, SQTrue, SQFalse))) {
            // The result, which may also be a value passed to suspend, is copied to the caller and
            // then removed from the thread's stack.
            sq_move(v, th, -1);
            sq_pop(th, 1);
            return 1;
        }
        v->_lasterror = th->_lasterror;
        // Cuts the stack back to the thread's function so that it can be called again. This is
        // done just for an idle thread, as in other states the stack may still be in use.
        if (sq_getvmstate(th) == SQ_VMSTATE_IDLE) sq_settop(th, 1);
        return SQ_ERROR;
    }
    return sq_throwerror(v, _SC("wrong parameter"));
}

static SQInteger thread_wakeup(HSQUIRRELVM v) {
    SQObjectPtr o = stack_get(v, 1);
    if (sq_type(o) == OT_THREAD) {
        SQVM* thread = _thread(o);
        SQInteger state = sq_getvmstate(thread);
        // Idle and running threads get separate messages, and neither has its stack touched.
        if (state != SQ_VMSTATE_SUSPENDED) {
            switch (state) {
                case SQ_VMSTATE_IDLE: return sq_throwerror(v, _SC("cannot wakeup a idle thread"));
                case SQ_VMSTATE_RUNNING: return sq_throwerror(v, _SC("cannot wakeup a running thread"));
            }
        }
        // An optional argument is copied to the thread and becomes the value that its suspend call
        // returns; without one, no value is passed.
        SQInteger wakeupret = sq_gettop(v) > 1 ? 1 : 0;
        if (wakeupret) {
            sq_move(thread, v, 2);
        }
        if (SQ_SUCCEEDED(sq_wakeupvm(thread, wakeupret, SQTrue, SQFalse, SQFalse))) {
            sq_move(v, thread, -1);
            sq_pop(thread, 1);
            // An idle state means that the function has finished, so the stack is reduced to the
            // function for a later call. If the thread suspended again, its stack holds live
            // frames and must be left alone.
            if (sq_getvmstate(thread) == SQ_VMSTATE_IDLE) {
                sq_settop(thread, 1);
            }
            return 1;
        }
        sq_settop(thread, 1);
        // As in thread_call, the error is copied to the calling VM so that it is reported there.
        v->_lasterror = thread->_lasterror;
        return SQ_ERROR;
    }
    return sq_throwerror(v, _SC("wrong parameter"));
}

static SQInteger thread_getstatus(HSQUIRRELVM v) {
    SQObjectPtr& o = stack_get(v, 1);
    switch (sq_getvmstate(_thread(o))) {
        case SQ_VMSTATE_IDLE: sq_pushstring(v, _SC("idle"), -1); break;
        case SQ_VMSTATE_RUNNING: sq_pushstring(v, _SC("running"), -1); break;
        case SQ_VMSTATE_SUSPENDED: sq_pushstring(v, _SC("suspended"), -1); break;
        default: return sq_throwerror(v, _SC("internal VM error"));
    }
    return 1;
}

SQRegFunction SQSharedState::_thread_default_delegate_funcz[] = {
    {_SC("call"), thread_call, -1, _SC("v")},
    {_SC("wakeup"), thread_wakeup, -1, _SC("v")},
    {_SC("getstatus"), thread_getstatus, 1, _SC("v")},
    {_SC("weakref"), obj_delegate_weakref, 1, NULL},
    {_SC("tostring"), default_delegate_tostring, 1, _SC(".")},
    {0, 0, 0, 0}};

// ---- class, instance, weakref ------------------------------------------------

static SQInteger class_getattributes(HSQUIRRELVM v) {
    // The class is at -2 with the member name on top. A null name selects the attributes of the
    // class itself.
    if (SQ_SUCCEEDED(sq_getattributes(v, -2))) return 1;
    return SQ_ERROR;
}

static SQInteger class_setattributes(HSQUIRRELVM v) {
    // The class lies under the member name and the new attributes. On success the previous
    // attributes are left on the stack and returned.
    if (SQ_SUCCEEDED(sq_setattributes(v, -3))) return 1;
    return SQ_ERROR;
}

static SQInteger class_instance(HSQUIRRELVM v) {
    // The instance is created without running the class constructor, so any setup done there has
    // not taken place.
    if (SQ_SUCCEEDED(sq_createinstance(v, -1))) return 1;
    return SQ_ERROR;
}

SQRegFunction SQSharedState::_class_default_delegate_funcz[] = {
    {_SC("getattributes"), class_getattributes, 2, _SC("y.")},
    {_SC("setattributes"), class_setattributes, 3, _SC("y..")},
    {_SC("rawin"), container_rawexists, 2, _SC("y")},
    {_SC("weakref"), obj_delegate_weakref, 1, NULL},
    {_SC("tostring"), default_delegate_tostring, 1, _SC(".")},
    {_SC("instance"), class_instance, 1, _SC("y")},
    {0, 0, 0, 0}};

static SQInteger instance_getclass(HSQUIRRELVM v) {
    if (SQ_SUCCEEDED(sq_getclass(v, 1))) return 1;
    return SQ_ERROR;
}

SQRegFunction SQSharedState::_instance_default_delegate_funcz[] = {
    {_SC("getclass"), instance_getclass, 1, _SC("x")},
    {_SC("rawin"), container_rawexists, 2, _SC("x")},
    {_SC("weakref"), obj_delegate_weakref, 1, NULL},
    {_SC("tostring"), default_delegate_tostring, 1, _SC(".")},
    {0, 0, 0, 0}};

static SQInteger weakref_ref(HSQUIRRELVM v) {
    // Pushes the object referred to, or null once that object has been destroyed.
    if (SQ_FAILED(sq_getweakrefval(v, 1))) return SQ_ERROR;
    return 1;
}

SQRegFunction SQSharedState::_weakref_default_delegate_funcz[] = {
    {_SC("ref"), weakref_ref, 1, _SC("r")},
    {_SC("weakref"), obj_delegate_weakref, 1, NULL},
    {_SC("tostring"), default_delegate_tostring, 1, _SC(".")},
    {0, 0, 0, 0}};
