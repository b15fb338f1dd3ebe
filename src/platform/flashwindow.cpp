#include "flashwindow.h"

namespace {
Platform::FlashWindowHandler &handler()
{
    static Platform::FlashWindowHandler current;
    return current;
}
}

void Platform::setFlashWindowHandler(FlashWindowHandler newHandler)
{
    handler() = std::move(newHandler);
}

bool FlashWindowEx(const FLASHWINFO *info)
{
    if (handler())
        return handler()(*info);
    return false;
}
