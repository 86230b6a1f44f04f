// The data model's parameters: owned, found by identifier or index, registered with the host's automation.
#pragma once

#include <memory>
#include <vector>

#include "aax/HostInterfaces.h"
#include "aax/Parameter.h"

class AAX_CParameterManager {
public:
    AAX_CParameterManager() = default;
    ~AAX_CParameterManager();
    AAX_CParameterManager(const AAX_CParameterManager&) = delete;
    AAX_CParameterManager& operator=(const AAX_CParameterManager&) = delete;

    void Initialize(AAX_IAutomationDelegate* iAutomationDelegate);
    int32_t NumParameters() const { return static_cast<int32_t>(mParameters.size()); }

    // Takes ownership. A null parameter, or one whose identifier is already in use, is deleted
    // and not added, so every identifier names one parameter.
    void AddParameter(AAX_IParameter* param);
    void RemoveParameterByID(AAX_CParamID identifier);
    void RemoveAllParameters();

    AAX_IParameter* GetParameterByID(AAX_CParamID identifier);
    const AAX_IParameter* GetParameterByID(AAX_CParamID identifier) const;
    AAX_IParameter* GetParameterByName(const char* name);
    AAX_IParameter* GetParameter(int32_t index);
    const AAX_IParameter* GetParameter(int32_t index) const;
    // -1 when no parameter has the identifier.
    int32_t GetParameterIndex(AAX_CParamID identifier) const;

private:
    AAX_IAutomationDelegate* mAutomationDelegate = nullptr;
    std::vector<std::unique_ptr<AAX_IParameter>> mParameters;
};
