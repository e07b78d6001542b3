#include "files/distribute/central/FileDistributeHelper.h"

#include "files/distribute/central/CentralFileStocks.h"
#include "files/distribute/central/ExDistributerIssuer.h"
#include "files/distribute/central/P2PPeerExchange.h"
#include "net/link/SeatHostWorker.h"

FileDistributeHelper::FileDistributeHelper(SeatHostWorker *seatHost, QObject *parent)
    : FileDistributeHelper(seatHost, std::make_unique<ExDistributerIssuer>(), std::make_unique<P2PPeerExchange>(),
                           std::make_unique<CentralFileStocks>(seatHost), parent)
{
}
