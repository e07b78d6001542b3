#include "classroom/central/distribution/FileDistributeHelper.h"

#include "classroom/central/distribution/CentralFileStocks.h"
#include "classroom/central/distribution/ExDistributerIssuer.h"
#include "classroom/central/distribution/P2PPeerExchange.h"
#include "net/link/SeatHostWorker.h"

FileDistributeHelper::FileDistributeHelper(SeatHostWorker *seatHost, QObject *parent)
    : FileDistributeHelper(seatHost, std::make_unique<ExDistributerIssuer>(), std::make_unique<P2PPeerExchange>(),
                           std::make_unique<CentralFileStocks>(seatHost), parent)
{
}
