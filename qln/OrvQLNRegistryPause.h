#pragma once

// While one lives, entities take no place in the registry by id. The scanner
// builds relations a first time only to learn their end classes and drops them
// at once: registering and unregistering them would only cost time.
class OrvQLNRegistryPause
{
public:
    OrvQLNRegistryPause();
    ~OrvQLNRegistryPause();
    OrvQLNRegistryPause(const OrvQLNRegistryPause&) = delete;
    OrvQLNRegistryPause& operator=(const OrvQLNRegistryPause&) = delete;

    static bool IsActive();
};
