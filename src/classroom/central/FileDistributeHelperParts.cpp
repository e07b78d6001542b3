#include "classroom/central/FileDistributeHelper.h"

#include "classroom/central/ICentralStocks.h"
#include "classroom/central/IDistributeIssuer.h"
#include "classroom/central/IPeerExchange.h"

// The process's driver. The multicast issuer, the peer exchange and the central compensation
// service join here as they are built; without them every seat fetches nothing and the round
// ends by its completion rules.
FileDistributeHelper::FileDistributeHelper(SeatHostWorker *seatHost, QObject *parent)
    : FileDistributeHelper(seatHost, nullptr, nullptr, nullptr, parent)
{
}
