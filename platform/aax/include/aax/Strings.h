// AAX strings: the interface that crosses between host and plug-in, and the plug-in side's value class.
#pragma once

#include <cstdint>
#include <string>

class AAX_IString {
public:
    virtual ~AAX_IString() {}
    virtual uint32_t Length() const = 0;
    virtual uint32_t MaxLength() const = 0;
    virtual const char* Get() const = 0;
    virtual void Set(const char* iString) = 0;
    virtual AAX_IString& operator=(const AAX_IString& iOther) = 0;
    virtual AAX_IString& operator=(const char* iString) = 0;
};

class AAX_CString : public AAX_IString {
public:
    static constexpr uint32_t kMaxStringLength = 255;

    AAX_CString() = default;
    AAX_CString(const char* str);
    AAX_CString(const std::string& str);
    AAX_CString(const AAX_CString& other) = default;
    explicit AAX_CString(const AAX_IString& other);

    uint32_t Length() const override { return static_cast<uint32_t>(mString.size()); }
    uint32_t MaxLength() const override { return kMaxStringLength; }
    const char* Get() const override { return mString.c_str(); }
    void Set(const char* iString) override;
    AAX_IString& operator=(const AAX_IString& iOther) override;
    AAX_IString& operator=(const char* iString) override;
    AAX_CString& operator=(const AAX_CString& other);

    const std::string& StdString() const { return mString; }
    void Clear() { mString.clear(); }
    bool Empty() const { return mString.empty(); }
    // Keeps at most the first n characters.
    void Truncate(uint32_t n);
    bool operator==(const AAX_CString& other) const { return mString == other.mString; }
    bool operator==(const char* other) const { return other != nullptr && mString == other; }

private:
    // Longer text is cut at kMaxStringLength, so every copy stays within what MaxLength promises.
    void assign(const char* s, std::size_t n);
    std::string mString;
};
