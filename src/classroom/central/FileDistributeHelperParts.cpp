#include "classroom/central/FileDistributeHelper.h"

#include "classroom/central/CentralFileStocks.h"
#include "classroom/central/ExDistributerIssuer.h"
#include "classroom/central/P2PPeerExchange.h"
#include "net/SeatHostWorker.h"

FileDistributeHelper::FileDistributeHelper(SeatHostWorker *seatHost, QObject *parent)
    : FileDistributeHelper(seatHost, std::make_unique<ExDistributerIssuer>(), std::make_unique<P2PPeerExchange>(),
                           std::make_unique<CentralFileStocks>(seatHost), parent)
{
}
