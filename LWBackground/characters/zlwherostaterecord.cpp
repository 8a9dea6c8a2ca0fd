/*
 * Each record built becomes the new head of one shared list.
 */
#include "LWBackground/zlwherostaterecord.h"

ZLWHeroStateRecord::ZLWHeroStateRecord(Factory make) : m_make(make), m_next(s_first) { s_first = this; }
