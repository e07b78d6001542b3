#include "classroom/central/distribution/P2PPeerExchange.h"

#include "files/distribute/P2PFileExHandle.h"

P2PPeerExchange::P2PPeerExchange() : m_handle(std::make_unique<P2PFileExHandle>()) {}

P2PPeerExchange::~P2PPeerExchange()
{
    m_handle->stop();
}

void P2PPeerExchange::addSeat(SeatPosition position, ContextChannel *context, CallbackDirect *direct)
{
    m_handle->addSeat(P2PFileExHandle::seatKey(position.row, position.column), context, direct);
}

void P2PPeerExchange::setHost(quint32 activityNumber, quint16 compensationPort)
{
    m_handle->setHost(activityNumber, compensationPort);
}

void P2PPeerExchange::start()
{
    m_handle->start();
}

void P2PPeerExchange::stop()
{
    m_handle->stop();
}

void P2PPeerExchange::clear()
{
    m_handle->clear();
}
