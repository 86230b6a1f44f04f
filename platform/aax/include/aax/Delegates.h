// Taper delegates (normalised 0..1 <-> a parameter's real value) and display delegates
// (real value <-> text) of AAX parameters: the interfaces and the linear and binary kinds.
#pragma once

#include <cmath>
#include <cstring>
#include <string>

#include "aax/Strings.h"
#include "aax/Types.h"

// Converts a parameter's value between three forms: a normalised number from 0 to 1, a real value
// of type T, and text. Taper delegates link the first two and display delegates the last two, so
// text becomes a normalised number by StringToValue followed by RealToNormalized. Each family
// hangs off a non-template base that has only a virtual destructor, so delegates of different T
// can be held and deleted through one pointer type. The concrete kinds have no setters: a
// conversion depends only on its arguments and the values given at construction.
class AAX_ITaperDelegateBase {
public:
    virtual ~AAX_ITaperDelegateBase() {}
};

template <typename T>
class AAX_ITaperDelegate : public AAX_ITaperDelegateBase {
public:
    virtual AAX_ITaperDelegate* Clone() const = 0;
    virtual T GetMaximumValue() const = 0;
    virtual T GetMinimumValue() const = 0;
    virtual T ConstrainRealValue(T value) const = 0;
    virtual T NormalizedToReal(double normalizedValue) const = 0;
    virtual double RealToNormalized(T realValue) const = 0;
};

// Straight line from min to max. RealPrecision > 0 rounds real values to 1/RealPrecision steps;
// 0 keeps them exact.
template <typename T, int32_t RealPrecision = 1000>
class AAX_CLinearTaperDelegate : public AAX_ITaperDelegate<T> {
public:
    explicit AAX_CLinearTaperDelegate(T minValue = 0, T maxValue = 1)
        : mMinValue(minValue), mMaxValue(maxValue) {}

    // Makes a heap copy with plain new, so the caller has to delete it. The narrower return type
    // still overrides the interface's Clone.
    AAX_CLinearTaperDelegate* Clone() const override { return new AAX_CLinearTaperDelegate(*this); }
    T GetMaximumValue() const override { return mMaxValue; }
    T GetMinimumValue() const override { return mMinValue; }
    // Rounds first and clamps second, so a limit that lies off the rounding grid is still reached
    // exactly: with precision 1000 and a maximum of 0.9996, the input 0.9996 rounds to 1.0 and is
    // then clamped back to 0.9996.
    T ConstrainRealValue(T value) const override {
        if constexpr (RealPrecision > 0)
            value = static_cast<T>(std::round(static_cast<double>(value) * RealPrecision) / RealPrecision);
        // The limits are sorted here because a taper may run downwards, with mMinValue above
        // mMaxValue. Clamping against the unsorted pair would then force values to one end.
        const T lo = mMinValue < mMaxValue ? mMinValue : mMaxValue;
        const T hi = mMinValue < mMaxValue ? mMaxValue : mMinValue;
        if (!(value >= lo)) return lo;  // NaN ends at the bottom
        return value > hi ? hi : value;
    }
    T NormalizedToReal(double normalizedValue) const override {
        // The negated test also catches NaN, which fails every comparison, and so sends it to
        // mMinValue together with the negative inputs.
        if (!(normalizedValue >= 0.0)) normalizedValue = 0.0;
        if (normalizedValue > 1.0) normalizedValue = 1.0;
        // Worked in double whatever T is. From -60 to 12, the input 0.5 gives 0.5 * 72 - 60 = -24;
        // on a falling taper from 10 to 0, 0.25 gives 7.5.
        const double real =
            normalizedValue * (static_cast<double>(mMaxValue) - static_cast<double>(mMinValue)) +
            static_cast<double>(mMinValue);
        return ConstrainRealValue(static_cast<T>(real));
    }
    double RealToNormalized(T realValue) const override {
        // With equal limits the division below would be by zero, so such a taper reports 0 for
        // every value.
        if (mMaxValue == mMinValue) return 0.0;
        // Constraining first keeps the quotient within 0 to 1 and snaps it to the same grid as
        // NormalizedToReal: on 0..1 with precision 1000, 0.1234 is reported as 0.123.
        realValue = ConstrainRealValue(realValue);
        return (static_cast<double>(realValue) - static_cast<double>(mMinValue)) /
               (static_cast<double>(mMaxValue) - static_cast<double>(mMinValue));
    }

private:
    T mMinValue;
    T mMaxValue;
};

// Two states: normalised values from 0.5 up are true.
template <typename T>
class AAX_CBinaryTaperDelegate : public AAX_ITaperDelegate<T> {
public:
    AAX_CBinaryTaperDelegate* Clone() const override { return new AAX_CBinaryTaperDelegate(*this); }
    T GetMaximumValue() const override { return static_cast<T>(true); }
    T GetMinimumValue() const override { return static_cast<T>(false); }
    // Real values count as true when they are non-zero, unlike normalised ones: a real 0.3 becomes
    // true, while a normalised 0.3 becomes false.
    T ConstrainRealValue(T value) const override { return static_cast<T>(static_cast<bool>(value)); }
    T NormalizedToReal(double normalizedValue) const override {
        return static_cast<T>(normalizedValue >= 0.5);
    }
    double RealToNormalized(T realValue) const override { return static_cast<bool>(realValue) ? 1.0 : 0.0; }
};

class AAX_IDisplayDelegateBase {
public:
    virtual ~AAX_IDisplayDelegateBase() {}
};

template <typename T>
class AAX_IDisplayDelegate : public AAX_IDisplayDelegateBase {
public:
    virtual AAX_IDisplayDelegate* Clone() const = 0;
    virtual bool ValueToString(T value, AAX_CString* valueString) const = 0;
    // The same, in at most maxNumChars characters.
    virtual bool ValueToString(T value, int32_t maxNumChars, AAX_CString* valueString) const = 0;
    virtual bool StringToValue(const AAX_CString& valueString, T* value) const = 0;
};

// Shows one of two words; reads either word back, ignoring case.
template <typename T>
class AAX_CBinaryDisplayDelegate : public AAX_IDisplayDelegate<T> {
public:
    // A null word is stored as empty text, because building a std::string from a null pointer is
    // undefined.
    AAX_CBinaryDisplayDelegate(const char* falseString, const char* trueString)
        : mFalseString(falseString != nullptr ? falseString : ""),
          mTrueString(trueString != nullptr ? trueString : "") {}

    AAX_CBinaryDisplayDelegate* Clone() const override { return new AAX_CBinaryDisplayDelegate(*this); }
    bool ValueToString(T value, AAX_CString* valueString) const override {
        if (valueString == nullptr) return false;
        valueString->Set(static_cast<bool>(value) ? mTrueString.c_str() : mFalseString.c_str());
        return true;
    }
    bool ValueToString(T value, int32_t maxNumChars, AAX_CString* valueString) const override {
        // The two-argument overload does the null check, so valueString can be used without
        // another test after it succeeds.
        if (!ValueToString(value, valueString)) return false;
        // A negative limit means no limit; without the test the cast would turn it into a huge
        // unsigned length.
        if (maxNumChars >= 0) valueString->Truncate(static_cast<uint32_t>(maxNumChars));
        return true;
    }
    bool StringToValue(const AAX_CString& valueString, T* value) const override {
        if (value == nullptr) return false;
        // The true word is tried first, so if both words are the same the text reads as true. When
        // neither matches, *value keeps what it had.
        if (equalsIgnoringCase(valueString.Get(), mTrueString)) {
            *value = static_cast<T>(true);
            return true;
        }
        if (equalsIgnoringCase(valueString.Get(), mFalseString)) {
            *value = static_cast<T>(false);
            return true;
        }
        return false;
    }

private:
    static bool equalsIgnoringCase(const char* a, const std::string& b) {
        // Equal lengths are settled first, so the loop can index both strings by b.size() without
        // running past the end of a, which must not be null.
        if (std::strlen(a) != b.size()) return false;
        for (std::size_t i = 0; i < b.size(); ++i) {
            // Folds only the ASCII letters A to Z; other bytes, such as those of accented letters
            // in UTF-8, have to match exactly.
            auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
            if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i])))
                return false;
        }
        return true;
    }
    std::string mFalseString;
    std::string mTrueString;
};
