// Anchors the support library so that it links even before other helpers land here.
namespace OstrelTestSupport
{
	int Anchor = 0;
}
