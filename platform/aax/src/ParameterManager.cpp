// AAX_CParameterManager: ownership and lookup of the data model's parameters.
#include <cstring>

#include "aax/ParameterManager.h"

namespace {
// Parameters sit in an ordered list that owns them, and IDs are matched by their text, not by
// pointer. Lookups by ID go through GetParameterIndex, whose -1 for a missing or null ID becomes a
// null pointer in GetParameter. Adding and removing also keep the automation delegate's
// registrations in step, so Initialize belongs before the first AddParameter: parameters already
// added are not given a later delegate.
bool sameId(AAX_CParamID a, AAX_CParamID b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }
}  // namespace

// Unregistering calls the delegate, so a delegate that was set must still exist when the manager
// is destroyed.
AAX_CParameterManager::~AAX_CParameterManager() { RemoveAllParameters(); }

void AAX_CParameterManager::Initialize(AAX_IAutomationDelegate* iAutomationDelegate) {
    mAutomationDelegate = iAutomationDelegate;
}

void AAX_CParameterManager::AddParameter(AAX_IParameter* param) {
    // Ownership is taken before the checks, so a parameter with a duplicate ID is deleted on
    // return and the caller must not use its pointer afterwards.
    std::unique_ptr<AAX_IParameter> owned(param);
    if (!owned || GetParameterIndex(owned->Identifier()) >= 0) return;
    owned->SetAutomationDelegate(mAutomationDelegate);
    if (mAutomationDelegate != nullptr) mAutomationDelegate->RegisterParameter(owned->Identifier());
    mParameters.push_back(std::move(owned));
}

void AAX_CParameterManager::RemoveParameterByID(AAX_CParamID identifier) {
    const int32_t index = GetParameterIndex(identifier);
    if (index < 0) return;
    // This comes before the erase because the identifier may point into the parameter that is
    // about to be destroyed.
    if (mAutomationDelegate != nullptr) mAutomationDelegate->UnregisterParameter(identifier);
    mParameters.erase(mParameters.begin() + index);
}

void AAX_CParameterManager::RemoveAllParameters() {
    if (mAutomationDelegate != nullptr)
        for (const auto& p : mParameters) mAutomationDelegate->UnregisterParameter(p->Identifier());
    mParameters.clear();
}

AAX_IParameter* AAX_CParameterManager::GetParameterByID(AAX_CParamID identifier) {
    return GetParameter(GetParameterIndex(identifier));
}

const AAX_IParameter* AAX_CParameterManager::GetParameterByID(AAX_CParamID identifier) const {
    return GetParameter(GetParameterIndex(identifier));
}

AAX_IParameter* AAX_CParameterManager::GetParameterByName(const char* name) {
    if (name == nullptr) return nullptr;
    // AddParameter doesn't keep names unique, so the earliest added match wins.
    for (const auto& p : mParameters)
        if (p->Name() == name) return p.get();
    return nullptr;
}

AAX_IParameter* AAX_CParameterManager::GetParameter(int32_t index) {
    return index >= 0 && index < NumParameters() ? mParameters[static_cast<std::size_t>(index)].get()
                                                 : nullptr;
}

const AAX_IParameter* AAX_CParameterManager::GetParameter(int32_t index) const {
    return index >= 0 && index < NumParameters() ? mParameters[static_cast<std::size_t>(index)].get()
                                                 : nullptr;
}

int32_t AAX_CParameterManager::GetParameterIndex(AAX_CParamID identifier) const {
    for (std::size_t i = 0; i < mParameters.size(); ++i)
        if (sameId(mParameters[i]->Identifier(), identifier)) return static_cast<int32_t>(i);
    return -1;
}
