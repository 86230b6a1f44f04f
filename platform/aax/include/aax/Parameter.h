// AAX parameters: the interface the data model and host use, and the typed parameter that keeps
// its value through a taper delegate and shows it through a display delegate.
#pragma once

#include <atomic>
#include <memory>
#include <type_traits>

#include "aax/Delegates.h"
#include "aax/HostInterfaces.h"
#include "aax/Strings.h"
#include "aax/Types.h"

// Holds one plug-in parameter behind a type-free interface: callers work in normalised values and
// text, while AAX_CParameter<T> stores a real value of type T. The taper delegate converts between
// real and normalised values, the display delegate between real values and text. A new value is
// constrained first, then either posted to the host as a request or stored at once. A posted value
// takes effect when it comes back through UpdateNormalizedValue, so a read straight after a set
// can still return the old one.
class AAX_IParameter {
public:
    virtual ~AAX_IParameter() {}

    virtual AAX_CParamID Identifier() const = 0;
    virtual void SetName(const AAX_CString& name) = 0;
    virtual const AAX_CString& Name() const = 0;
    virtual bool Automatable() const = 0;
    virtual void SetAutomationDelegate(AAX_IAutomationDelegate* iAutomationDelegate) = 0;
    virtual void Touch() = 0;
    virtual void Release() = 0;

    // Asks for a new value: through the host's automation when there is one, else at once.
    virtual void SetNormalizedValue(double newNormalizedValue) = 0;
    virtual double GetNormalizedValue() const = 0;
    virtual void SetNormalizedDefaultValue(double normalizedDefault) = 0;
    virtual double GetNormalizedDefaultValue() const = 0;
    virtual void SetToDefaultValue() = 0;
    // Takes a value the host has accepted; no request goes back to the host.
    virtual void UpdateNormalizedValue(double newNormalizedValue) = 0;

    virtual void SetNumberOfSteps(uint32_t numSteps) = 0;
    virtual uint32_t GetNumberOfSteps() const = 0;
    virtual uint32_t GetStepValue() const = 0;
    virtual double GetNormalizedValueFromStep(uint32_t iStep) const = 0;
    virtual uint32_t GetStepValueFromNormalizedValue(double normalizedValue) const = 0;
    virtual void SetType(AAX_EParameterType iControlType) = 0;
    virtual AAX_EParameterType GetType() const = 0;

    virtual bool GetValueString(AAX_CString* valueString) const = 0;
    virtual bool GetValueString(int32_t iMaxNumChars, AAX_CString* valueString) const = 0;
    virtual bool GetNormalizedValueFromString(const AAX_CString& valueString,
                                              double* normalizedValue) const = 0;
    virtual bool GetStringFromNormalizedValue(double normalizedValue, AAX_CString& valueString) const = 0;
    virtual bool GetStringFromNormalizedValue(double normalizedValue, int32_t iMaxNumChars,
                                              AAX_CString& valueString) const = 0;
    virtual bool SetValueFromString(const AAX_CString& newValueString) = 0;

    // Typed reads; false when the parameter holds another type.
    virtual bool GetValueAsBool(bool* value) const = 0;
    virtual bool GetValueAsInt32(int32_t* value) const = 0;
    virtual bool GetValueAsFloat(float* value) const = 0;
    virtual bool GetValueAsDouble(double* value) const = 0;
};

// T is held in a std::atomic, so it must be trivially copyable.
template <typename T>
class AAX_CParameter : public AAX_IParameter {
public:
    // Clones both delegates, so the caller's may be temporaries. A null identifier becomes an
    // empty one. The default is constrained before use, and the value starts there without a
    // request to the host, since no automation delegate is set yet.
    AAX_CParameter(AAX_CParamID identifier, const AAX_IString& name, T defaultValue,
                   const AAX_ITaperDelegate<T>& taperDelegate, const AAX_IDisplayDelegate<T>& displayDelegate,
                   bool automatable = false)
        : mIdentifier(identifier != nullptr ? identifier : ""),
          mName(name),
          mAutomatable(automatable),
          mTaper(taperDelegate.Clone()),
          mDisplay(displayDelegate.Clone()) {
        mDefaultValue = mTaper->ConstrainRealValue(defaultValue);
        mValue.store(mDefaultValue);
    }
    AAX_CParameter(const AAX_CParameter&) = delete;
    AAX_CParameter& operator=(const AAX_CParameter&) = delete;

    // Points into mIdentifier, which no method changes after construction, so the pointer stays
    // good for the parameter's life.
    AAX_CParamID Identifier() const override { return mIdentifier.Get(); }
    void SetName(const AAX_CString& name) override { mName = name; }
    const AAX_CString& Name() const override { return mName; }
    bool Automatable() const override { return mAutomatable; }
    // The delegate is not owned. Null detaches the parameter from the host; new values are then
    // stored at once.
    void SetAutomationDelegate(AAX_IAutomationDelegate* iAutomationDelegate) override {
        mAutomationDelegate = iAutomationDelegate;
    }
    void Touch() override {
        if (mAutomationDelegate != nullptr) mAutomationDelegate->PostTouchRequest(Identifier());
    }
    void Release() override {
        if (mAutomationDelegate != nullptr) mAutomationDelegate->PostReleaseRequest(Identifier());
    }

    void SetNormalizedValue(double newNormalizedValue) override {
        SetValue(mTaper->NormalizedToReal(newNormalizedValue));
    }
    double GetNormalizedValue() const override { return mTaper->RealToNormalized(mValue.load()); }
    // Moves the default only; the current value stays until SetToDefaultValue.
    void SetNormalizedDefaultValue(double normalizedDefault) override {
        mDefaultValue = mTaper->NormalizedToReal(normalizedDefault);
    }
    double GetNormalizedDefaultValue() const override { return mTaper->RealToNormalized(mDefaultValue); }
    // Goes through SetValue, so an automatable parameter with a delegate asks the host for its
    // default instead of jumping to it.
    void SetToDefaultValue() override { SetValue(mDefaultValue); }
    // The end of the automation path. Posting here instead of storing would send the host's own
    // value back to it as a new request.
    void UpdateNormalizedValue(double newNormalizedValue) override {
        mValue.store(mTaper->NormalizedToReal(newNormalizedValue));
    }

    // The count serves the step conversions below; setting it does not snap the value to a step.
    void SetNumberOfSteps(uint32_t numSteps) override { mNumSteps = numSteps; }
    uint32_t GetNumberOfSteps() const override { return mNumSteps; }
    uint32_t GetStepValue() const override { return GetStepValueFromNormalizedValue(GetNormalizedValue()); }
    // Spreads the steps evenly from 0 to 1: with 5 steps, step 3 gives 3 / 4 = 0.75. Fewer than
    // two steps give 0, which also keeps the divisor from being 0. A step past the end counts as
    // the last.
    double GetNormalizedValueFromStep(uint32_t iStep) const override {
        if (mNumSteps < 2) return 0.0;
        const double last = static_cast<double>(mNumSteps - 1);
        return iStep >= mNumSteps ? 1.0 : static_cast<double>(iStep) / last;
    }
    // Rounds to the nearest step: with 5 steps, 0.6 * 4 + 0.5 = 2.9 gives step 2, and 0.75 gives
    // 3.5, so step 3.
    uint32_t GetStepValueFromNormalizedValue(double normalizedValue) const override {
        // Written as !(x > 0) so that NaN also gives step 0; converting NaN to an integer would be
        // undefined.
        if (mNumSteps < 2 || !(normalizedValue > 0.0)) return 0;
        if (normalizedValue >= 1.0) return mNumSteps - 1;
        return static_cast<uint32_t>(normalizedValue * static_cast<double>(mNumSteps - 1) + 0.5);
    }
    void SetType(AAX_EParameterType iControlType) override { mType = iControlType; }
    AAX_EParameterType GetType() const override { return mType; }

    bool GetValueString(AAX_CString* valueString) const override {
        return mDisplay->ValueToString(mValue.load(), valueString);
    }
    bool GetValueString(int32_t iMaxNumChars, AAX_CString* valueString) const override {
        return mDisplay->ValueToString(mValue.load(), iMaxNumChars, valueString);
    }
    // Only converts: the parameter keeps its value, and the output is written only on success.
    bool GetNormalizedValueFromString(const AAX_CString& valueString,
                                      double* normalizedValue) const override {
        T value{};
        if (normalizedValue == nullptr || !mDisplay->StringToValue(valueString, &value)) return false;
        *normalizedValue = mTaper->RealToNormalized(value);
        return true;
    }
    bool GetStringFromNormalizedValue(double normalizedValue, AAX_CString& valueString) const override {
        return mDisplay->ValueToString(mTaper->NormalizedToReal(normalizedValue), &valueString);
    }
    bool GetStringFromNormalizedValue(double normalizedValue, int32_t iMaxNumChars,
                                      AAX_CString& valueString) const override {
        return mDisplay->ValueToString(mTaper->NormalizedToReal(normalizedValue), iMaxNumChars, &valueString);
    }
    // Text the display cannot read leaves the value alone. True means that the value was asked
    // for, not that the parameter already holds it.
    bool SetValueFromString(const AAX_CString& newValueString) override {
        T value{};
        if (!mDisplay->StringToValue(newValueString, &value)) return false;
        SetValue(value);
        return true;
    }

    bool GetValueAsBool(bool* value) const override { return typedRead(value); }
    bool GetValueAsInt32(int32_t* value) const override { return typedRead(value); }
    bool GetValueAsFloat(float* value) const override { return typedRead(value); }
    bool GetValueAsDouble(double* value) const override { return typedRead(value); }

    const AAX_ITaperDelegate<T>* TaperDelegate() const { return mTaper.get(); }
    const AAX_IDisplayDelegate<T>* DisplayDelegate() const { return mDisplay.get(); }

private:
    // Normalised input, text and the default all come through here, so constraining once covers
    // them.
    void SetValue(T value) {
        value = mTaper->ConstrainRealValue(value);
        // With automation in charge, the stored value waits for the host's answer. A parameter
        // that is not automatable is stored at once even when it has a delegate.
        if (mAutomationDelegate != nullptr && mAutomatable)
            mAutomationDelegate->PostSetValueRequest(Identifier(), mTaper->RealToNormalized(value));
        else
            mValue.store(value);
    }
    // Answers only an exact type match, with no conversion: an AAX_CParameter<float> returns false
    // from GetValueAsDouble.
    template <typename U>
    bool typedRead(U* out) const {
        if constexpr (std::is_same_v<T, U>) {
            if (out == nullptr) return false;
            *out = mValue.load();
            return true;
        } else {
            (void)out;
            return false;
        }
    }

    AAX_CString mIdentifier;
    AAX_CString mName;
    bool mAutomatable;
    std::unique_ptr<AAX_ITaperDelegate<T>> mTaper;
    std::unique_ptr<AAX_IDisplayDelegate<T>> mDisplay;
    // Read by the host's threads while another sets it.
    std::atomic<T> mValue{};
    T mDefaultValue{};
    // 0 or 1 means no steps; the conversions then return 0.
    uint32_t mNumSteps = 0;
    AAX_EParameterType mType = AAX_eParameterType_Continuous;
    AAX_IAutomationDelegate* mAutomationDelegate = nullptr;
};
