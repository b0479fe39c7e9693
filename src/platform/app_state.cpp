#include "platform/app_state.h"

namespace App {

zelt::platform::SharedDictionary &ConfigDetails()
{
    static zelt::platform::SharedDictionary instance;
    return instance;
}

zelt::platform::SharedDictionary &DataExchange()
{
    static zelt::platform::SharedDictionary instance;
    return instance;
}

} // namespace App
