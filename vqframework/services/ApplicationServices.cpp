/*
 * Keeps the installed application services in an atomic pointer, stored with release and loaded
 * with acquire, so a thread that reads it sees the object as installed. The clock functions fall
 * back to the platform's monotonic milliseconds while none is installed.
 */
#include "vqframework/services/ApplicationServices.h"

#include "platform/time/Clock.h"

#include <atomic>

namespace VQ {

namespace {
std::atomic<IApplicationServices*> g_services{nullptr};
} // namespace

IApplicationServices* GetApplicationServices()
{
    return g_services.load(std::memory_order_acquire);
}

void SetApplicationServices(IApplicationServices* services)
{
    g_services.store(services, std::memory_order_release);
}

uint32_t GetApplicationTimeMs()
{
    IApplicationServices* services = GetApplicationServices();
    return services ? services->GetTimeMs() : Platform::GetMonotonicMs();
}

double GetApplicationTimeSeconds()
{
    IApplicationServices* services = GetApplicationServices();
    return services ? services->GetTimeSeconds() : double(Platform::GetMonotonicMs()) / 1000.0;
}

} // namespace VQ
